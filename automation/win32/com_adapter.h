// automation/win32/com_adapter.h: Win32 only. The boundary between COM's IDispatch and VARIANTs
// and the core's Dispatch and Variant.
#pragma once

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "automation/win32/ole.h"

namespace automation {

// Presents a COM object as a Dispatch. The adapter takes a reference of its own on `pObject`
// (the caller keeps the one it holds). Invoke turns the arguments into VARIANTs in COM's reversed
// order, calls IDispatch::Invoke and converts the result back; a failed call throws
// AutomationError with the EXCEPINFO description (ANSI) or, for other failures, a text naming
// the HRESULT (saying first that the server has gone away, or that the call came from another
// thread, when COM says so). An object wrapped on a thread in a single-threaded apartment is
// called from that thread only: Invoke on any other throws at once (RPC_E_WRONG_THREAD), as a
// proxy does. An object wrapped the other way (MakeComDispatch) comes back as the Dispatch it
// wraps. A null `pObject` gives a null pointer.
DispatchPtr WrapComDispatch(IDispatch* pObject) noexcept;

// Presents a Dispatch as a COM IDispatch (a new reference the caller releases), so that core
// objects can be handed to COM as arguments or served to COM clients. Calls into it convert the
// VARIANTs and report an AutomationError as DISP_E_EXCEPTION with its text in EXCEPINFO. A
// Dispatch made by WrapComDispatch gives back the COM object it wraps. Null for a null object, for
// a COM object that has no IDispatch (one that came as VT_UNKNOWN), or when memory runs out.
IDispatch* MakeComDispatch(const DispatchPtr& object) noexcept;

// Converts a COM VARIANT into a Variant: a VT_BYREF value is read through its reference, objects
// are wrapped (WrapComDispatch), one-dimensional arrays of strings and of variants keep their
// lower bound. Integer kinds the core has no type for become VT_I4 where they fit and VT_R8
// otherwise. Throws AutomationError (DISP_E_TYPEMISMATCH) for anything else, std::bad_alloc when
// memory runs out; `value` stays the caller's.
Variant FromComVariant(const VARIANT& value);

// Fills `pOut` (which holds nothing that needs freeing) with a COM VARIANT holding `value`; the
// caller clears it with VariantClear. On failure `pOut` is left VT_EMPTY with nothing allocated
// and std::bad_alloc (memory) or AutomationError (DISP_E_TYPEMISMATCH for an array of strings
// holding a non-string) is thrown.
void ToComVariant(const Variant& value, VARIANT* pOut);

// The text of a failed call: the HRESULT in hex, and the system's text for it when it has one.
std::string DescribeHResult(HRESULT hResult);

}  // namespace automation
