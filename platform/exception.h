// platform/exception.h: CException, the one base of every error that ends a driver operation.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

// Types whose identity must be the same in every module (exceptions thrown in the stand-in module
// and caught in the driver); CMake defines it for ELF builds.
#ifndef ZV_SHARED_TYPE
#define ZV_SHARED_TYPE
#endif

// An error that travels up to the exported function, which writes its text into the engine's
// 255-byte error buffer. Automation errors and the other errors of the core derive from it.
class ZV_SHARED_TYPE CException : public std::exception {
 public:
  explicit CException(std::string strMessage) : m_strMessage(std::move(strMessage)) {}

  // Copies the text into `pszBuffer` of `nSize` bytes: at most nSize - 1 bytes and a NUL.
  // False (and an empty buffer) when there is no text.
  bool GetErrorMessage(char* pszBuffer, std::size_t nSize) const noexcept;

  const char* what() const noexcept override { return m_strMessage.c_str(); }
  const std::string& GetMessage() const noexcept { return m_strMessage; }

 private:
  std::string m_strMessage;
};

// Copies `text` into a buffer of `nSize` bytes as GetErrorMessage does.
void CopyMessageText(const std::string& text, char* pszBuffer, std::size_t nSize) noexcept;
