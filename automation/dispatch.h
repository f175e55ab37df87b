// automation/dispatch.h: the Dispatch interface (late-bound calls by DISPID) and AutomationError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/variant.h"
#include "platform/exception.h"

namespace automation {

using DispId = std::int32_t;

// The two kinds of call the driver makes.
enum class InvokeKind : std::uint16_t {
  Method = 1,       // DISPATCH_METHOD
  PropertyGet = 2,  // DISPATCH_PROPERTYGET
};

// HRESULT values the driver and the stand-in use.
constexpr std::int32_t kE_Fail = static_cast<std::int32_t>(0x80004005);
constexpr std::int32_t kDispE_MemberNotFound = static_cast<std::int32_t>(0x80020003);
constexpr std::int32_t kDispE_TypeMismatch = static_cast<std::int32_t>(0x80020005);
constexpr std::int32_t kDispE_UnknownName = static_cast<std::int32_t>(0x80020006);
constexpr std::int32_t kDispE_Exception = static_cast<std::int32_t>(0x80020009);
constexpr std::int32_t kDispE_Overflow = static_cast<std::int32_t>(0x8002000A);
constexpr std::int32_t kDispE_BadIndex = static_cast<std::int32_t>(0x8002000B);
constexpr std::int32_t kDispE_BadParamCount = static_cast<std::int32_t>(0x8002000E);
constexpr std::int32_t kE_OutOfMemory = static_cast<std::int32_t>(0x8007000E);

// A failed automation call: the HRESULT and a description text (narrow, ANSI code page). Its
// text is what reaches the engine's error buffer.
class ZV_SHARED_TYPE AutomationError : public CException {
 public:
  AutomationError(std::int32_t hResult, std::string strDescription)
      : CException(std::move(strDescription)), m_hResult(hResult) {}
  std::int32_t GetHResult() const noexcept { return m_hResult; }

 private:
  std::int32_t m_hResult;
};

// Whether `error` says that the object has no such member (DISP_E_MEMBERNOTFOUND, or
// DISP_E_UNKNOWNNAME from a server that looks members up by name): an item of another kind than
// its folder's lacks some members of the folder's kind.
inline bool IsMissingMember(const AutomationError& error) noexcept {
  return error.GetHResult() == kDispE_MemberNotFound || error.GetHResult() == kDispE_UnknownName;
}

// An automation object: reference counted as COM objects are, answering calls by DISPID.
// Implementations: the Outlook stand-in's objects (POSIX), the COM adapter (Win32), test fakes.
class ZV_SHARED_TYPE Dispatch {
 public:
  virtual void AddRef() noexcept = 0;
  // Drops one reference; the object deletes itself (inside its own module) at zero.
  virtual void Release() noexcept = 0;
  // Calls member `nDispId` with `args` in their declared order (not COM's reversed order).
  // Returns the result (VT_EMPTY for none); throws AutomationError when the call fails,
  // kDispE_MemberNotFound for a member the object does not have.
  virtual Variant Invoke(DispId nDispId, InvokeKind nKind, const std::vector<Variant>& args) = 0;

 protected:
  virtual ~Dispatch() = default;
};

}  // namespace automation
