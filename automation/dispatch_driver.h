// automation/dispatch_driver.h: DispatchDriver, the one call convention for every Outlook read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/dispatch.h"

namespace automation {

// Holds one reference to an automation object and calls it by DISPID, converting the result to
// the type the caller asks for. An empty driver stands for "no object": calls through it do
// nothing and give the type's empty value (empty text, 0, an empty driver, VT_EMPTY). Errors of
// the object travel as AutomationError.
class DispatchDriver {
 public:
  DispatchDriver() noexcept = default;
  explicit DispatchDriver(DispatchPtr object) noexcept : m_object(std::move(object)) {}
  // Copies share the object (AddRef); the kept argument list stays with its driver.
  DispatchDriver(const DispatchDriver& other) noexcept : m_object(other.m_object) {}
  DispatchDriver& operator=(const DispatchDriver& other) noexcept {
    m_object = other.m_object;
    return *this;
  }
  DispatchDriver(DispatchDriver&&) noexcept = default;
  DispatchDriver& operator=(DispatchDriver&&) noexcept = default;
  ~DispatchDriver() = default;  // releases the object

  bool IsEmpty() const noexcept { return !m_object; }
  explicit operator bool() const noexcept { return static_cast<bool>(m_object); }
  void AttachDispatch(DispatchPtr object) noexcept { m_object = std::move(object); }
  void ReleaseDispatch() noexcept { m_object.Reset(); }
  // Hands the object's reference to the caller; the driver is left empty and keeps its
  // argument list (moving a driver moves that too).
  DispatchPtr DetachDispatch() noexcept { return std::move(m_object); }
  const DispatchPtr& GetDispatch() const noexcept { return m_object; }

  // The general form: calls `nDispId` as `nKind` with `args` and converts the result to
  // `nResultType`: VT_EMPTY gives VT_EMPTY; VT_BSTR, VT_I4, VT_BOOL and VT_DATE coerce the
  // result as OLE does (ChangeType) and return it in that type; VT_DISPATCH gives the object (or
  // VT_EMPTY when the result holds none); VT_VARIANT gives the result as it is.
  Variant InvokeHelper(DispId nDispId, InvokeKind nKind, VarType nResultType,
                       const std::vector<Variant>& args = {});

  // Property gets, converted as the call convention says:
  // VT_BSTR: narrow text in the system's ANSI code page.
  std::string GetString(DispId nDispId);
  // The same into `text`, whose buffer is reused: what it held is replaced whole (it is empty when
  // the property holds no text). When the call fails `text` is left unspecified.
  void GetString(DispId nDispId, std::string& text);
  // VT_I4.
  std::int32_t GetLong(DispId nDispId) {
    return static_cast<std::int32_t>(GetNumber(nDispId, VT_I4));
  }
  // VT_BOOL: 1 for true, 0 for false.
  std::int32_t GetBool(DispId nDispId) {
    return static_cast<std::int32_t>(GetNumber(nDispId, VT_BOOL));
  }
  // VT_DATE: the OLE date as a double.
  double GetDate(DispId nDispId) { return GetNumber(nDispId, VT_DATE); }
  // The three above in one body (a double holds every long exactly): a record reads all three
  // kinds in turn, and one body is less code for the processor to fetch for each. 0 when the
  // result is not of `nType`.
  double GetNumber(DispId nDispId, VarType nType);
  // VT_VARIANT: the value as it is.
  Variant GetVariant(DispId nDispId);
  // VT_DISPATCH: a driver on the object, empty when the result holds none.
  DispatchDriver GetObject(DispId nDispId);

  // Method calls.
  void CallMethod(DispId nDispId, const std::vector<Variant>& args = {});
  DispatchDriver CallObjectMethod(DispId nDispId, const std::vector<Variant>& args = {});

  // Collections: Count (0x50) and Item (0x51) with a VT_I4 1-based index.
  std::int32_t GetCount();
  DispatchDriver GetItem(std::int32_t nIndex);

  // GetObject and GetItem into a driver the caller has, for paths that fetch an object per
  // record: `object` takes the result's object, or is left empty when the result holds none;
  // answers whether it holds one. What `object` held before is released before the call.
  bool GetObject(DispId nDispId, DispatchDriver& object);
  bool GetItem(std::int32_t nIndex, DispatchDriver& item);

 private:
  DispatchPtr m_object;
  // The argument list of Item calls, kept with its index between calls; a call made while it is
  // in use (from inside a call of this driver) makes a list of its own. (A driver is never
  // destroyed from inside its own call: the list is put back after the call.)
  std::vector<Variant> m_indexArgs;
};

// A string parameter: the ANSI text made into a VT_BSTR.
Variant StringArg(const std::string& text);
// StringArg for a secret (a password): its UTF-16 text is made in the value's own memory, which
// holds the only copy, until the call's arguments are wiped (CWipeStringArgs).
Variant SecretStringArg(const std::string& text);

// Overwrites the texts of the string arguments in a call's argument list when it goes out of
// scope, on every way out of a call that passed a secret.
class CWipeStringArgs {
 public:
  explicit CWipeStringArgs(std::vector<Variant>& args) noexcept : m_args(args) {}
  ~CWipeStringArgs() {
    for (Variant& arg : m_args) arg.WipeText();
  }
  CWipeStringArgs(const CWipeStringArgs&) = delete;
  CWipeStringArgs& operator=(const CWipeStringArgs&) = delete;

 private:
  std::vector<Variant>& m_args;
};

// `wide` in the system's ANSI code page, as platform::ConvertFromUtf16(0, ...) gives it, without
// a converter where none is needed (ASCII, UTF-8). False when it cannot be converted.
[[nodiscard]] bool ConvertToAnsi(const std::u16string& wide, std::string& text);

}  // namespace automation
