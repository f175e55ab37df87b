// automation/dispatch_driver.cpp: DispatchDriver, the call convention for every Outlook read.
#include "automation/dispatch_driver.h"

#include "automation/dispids.h"
#include "platform/platform.h"

namespace automation {

namespace {

constexpr unsigned kCodePageUtf8 = 65001;

// The number of leading ASCII units of `p` (four at a time where it can).
std::size_t AsciiPrefix(const char16_t* p, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    if (((p[i] | p[i + 1] | p[i + 2] | p[i + 3]) & 0xFF80) != 0) break;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Writes the `n` units at `p` as UTF-8 at `pOut` (room for three bytes a unit) and answers the
// number of bytes. A surrogate without its partner is no character and becomes U+FFFD, as the
// system's own conversion writes it.
std::size_t EncodeUtf8(const char16_t* p, std::size_t n, char* pOut) noexcept {
  char* q = pOut;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of ASCII, the most of any text, are copied as they are.
    const std::size_t nRun = AsciiPrefix(p + i, n - i);
    for (const char16_t* r = p + i; r != p + i + nRun; ++r) *q++ = static_cast<char>(*r);
    i += nRun;
    if (i == n) break;
    std::uint32_t c = p[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool bPair = c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
      if (bPair) {
        c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00u);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x800) {
      *q++ = static_cast<char>(0xC0 | (c >> 6));
      *q++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *q++ = static_cast<char>(0xE0 | (c >> 12));
      *q++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *q++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Two units make these four bytes, within the room of three a unit.
      *q++ = static_cast<char>(0xF0 | (c >> 18));
      *q++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *q++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *q++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return static_cast<std::size_t>(q - pOut);
}

}  // namespace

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
      // A result already of the type asked for is handed on as it is: ChangeType would copy it,
      // a whole body text for a string.
      if (result.Type() == nResultType) return result;
      return ChangeType(result, nResultType);
  }
}

std::string DispatchDriver::GetString(DispId nDispId) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_BSTR);
  if (value.Type() != VT_BSTR) return std::string();
  std::string text;
  if (!ConvertToAnsi(value.GetBstr(), text)) {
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

bool ConvertToAnsi(const std::u16string& wide, std::string& text) {
  // Every ANSI code page holds ASCII as it is, so a text of ASCII alone needs no converter: most
  // property values are, and opening a converter costs more than reading the value. UTF-8 is
  // one fixed encoding: the rest is written here, bodies of mail included, at a fraction of a
  // general converter's cost per character.
  const std::size_t n = wide.size();
  const char16_t* p = wide.data();
  const std::size_t nAscii = AsciiPrefix(p, n);
  const bool bUtf8 = nAscii < n && platform::GetAnsiCodePage() == kCodePageUtf8;
  if (nAscii < n && !bUtf8) return platform::ConvertFromUtf16(0, wide, text);
  text.resize(nAscii + (n - nAscii) * 3);
  char* pOut = &text[0];
  for (std::size_t i = 0; i < nAscii; ++i) pOut[i] = static_cast<char>(p[i]);
  if (bUtf8) text.resize(nAscii + EncodeUtf8(p + nAscii, n - nAscii, pOut + nAscii));
  return true;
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
