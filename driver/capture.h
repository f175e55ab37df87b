// driver/capture.h: how exports turn exceptions into result codes; nothing crosses the ABI.
#pragma once

#include <new>

#include "abi/records.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace zv {

// The text written for an allocation failure caught at an export.
inline constexpr const char* kOutOfMemoryText = "Out of memory.";
// The text written for an error that carries no description of its own.
inline constexpr const char* kUnexpectedErrorText = "An unexpected error occurred in the driver.";

// Runs `body` for an export that captures exceptions: a driver exception's text, or the memory
// error's, goes into the engine's 255-byte error buffer (when there is one) and the result is 1.
template <class Body>
Result CaptureExceptions(char* pszError, Body&& body) noexcept {
  // The environment stands still for the length of a call: its texts convert with one look at
  // the code page.
  platform::CAnsiCodePageHold hold;
  try {
    return body();
  } catch (const CException& e) {
    if (pszError != nullptr) e.GetErrorMessage(pszError, kErrorBufferSize);
  } catch (const std::bad_alloc&) {
    if (pszError != nullptr) CopyMessageText(kOutOfMemoryText, pszError, kErrorBufferSize);
  } catch (...) {
    if (pszError != nullptr) CopyMessageText(kUnexpectedErrorText, pszError, kErrorBufferSize);
  }
  return kResultMessage;
}

// Runs `body` for an export without an error buffer: any exception becomes result 2.
template <class Body>
Result GuardExport(Body&& body) noexcept {
  platform::CAnsiCodePageHold hold;
  try {
    return body();
  } catch (...) {
    return kResultFailed;
  }
}

}  // namespace zv
