// automation/dispatch_driver.cpp: DispatchDriver, the call convention for every Outlook read.
#include "automation/dispatch_driver.h"

#include "automation/dispids.h"
#include "platform/platform.h"

namespace automation {

Variant DispatchDriver::InvokeHelper(DispId nDispId, InvokeKind nKind, VarType nResultType,
                                     const std::vector<Variant>& args) {
  // A driver without an object makes no call at all, like MFC's driver with a null IDispatch.
  if (!m_object) return Variant();
  // Keeps the object alive through the call even if the call drops our driver's reference.
  DispatchPtr object = m_object;
  Variant result = object->Invoke(nDispId, nKind, args);
  switch (nResultType) {
    case VT_EMPTY:
      return Variant();
    case VT_VARIANT:
      return result;
    case VT_DISPATCH:
      if (result.Type() == VT_DISPATCH || result.Type() == VT_UNKNOWN) {
        if (!result.GetObject()) return Variant();
        return Variant::Object(result.GetObject());
      }
      if (result.Type() == VT_EMPTY || result.Type() == VT_NULL) return Variant();
      throw AutomationError(kDispE_TypeMismatch, "Type mismatch.");
    default:
      return ChangeType(result, nResultType);
  }
}

std::string DispatchDriver::GetString(DispId nDispId) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_BSTR);
  if (value.Type() != VT_BSTR) return std::string();
  std::string text;
  if (!platform::ConvertFromUtf16(0, value.GetBstr(), text)) {
    // An empty text here would pass for a property that is really empty.
    throw AutomationError(kE_OutOfMemory,
                          "The text could not be converted to the system code page.");
  }
  return text;
}

std::int32_t DispatchDriver::GetLong(DispId nDispId) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_I4);
  return value.Type() == VT_I4 ? value.GetI4() : 0;
}

std::int32_t DispatchDriver::GetBool(DispId nDispId) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_BOOL);
  // Any non-zero word counts as true, not just VARIANT_TRUE.
  return value.Type() == VT_BOOL && value.GetBool() != 0 ? 1 : 0;
}

double DispatchDriver::GetDate(DispId nDispId) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_DATE);
  return value.Type() == VT_DATE ? value.GetDate() : 0.0;
}

Variant DispatchDriver::GetVariant(DispId nDispId) {
  return InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_VARIANT);
}

namespace {

std::unique_ptr<DispatchDriver> MakeDriver(const Variant& value) {
  if (value.Type() != VT_DISPATCH || !value.GetObject()) return nullptr;
  return std::make_unique<DispatchDriver>(value.GetObject());
}

}  // namespace

std::unique_ptr<DispatchDriver> DispatchDriver::GetObject(DispId nDispId) {
  return MakeDriver(InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_DISPATCH));
}

void DispatchDriver::CallMethod(DispId nDispId, const std::vector<Variant>& args) {
  (void)InvokeHelper(nDispId, InvokeKind::Method, VT_EMPTY, args);
}

std::unique_ptr<DispatchDriver> DispatchDriver::CallObjectMethod(DispId nDispId,
                                                                 const std::vector<Variant>& args) {
  return MakeDriver(InvokeHelper(nDispId, InvokeKind::Method, VT_DISPATCH, args));
}

std::int32_t DispatchDriver::GetCount() { return GetLong(dispid::kCount); }

std::unique_ptr<DispatchDriver> DispatchDriver::GetItem(std::int32_t nIndex) {
  return CallObjectMethod(dispid::kItem, {Variant::I4(nIndex)});
}

Variant StringArg(const std::string& text) {
  std::u16string wide;
  if (!platform::ConvertToUtf16(0, text, wide)) {
    throw AutomationError(kE_OutOfMemory,
                          "The text could not be converted from the system code page.");
  }
  return Variant::Bstr(std::move(wide));
}

}  // namespace automation
