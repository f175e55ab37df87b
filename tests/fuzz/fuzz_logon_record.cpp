// tests/fuzz/fuzz_logon_record.cpp: the logon record, the extendable options record and the
// password as raw bytes: the logon gives one of the driver's results, a handle exactly when it
// succeeds, leaves a record it need not change as it was, never writes past the error buffer or
// without its NUL, and never echoes the password.
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/fuzz/driver_session.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
bool g_bNoTerminal = false;  // the folder dialog cannot come up: modes 1 and 2 are safe to run
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Without a controlling terminal the POSIX folder dialog counts as cancelled at once.
  g_bNoTerminal = ::setsid() != -1;
  fuzz::CDriverSession::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
  // Layout: the record's 1030 bytes, the options' 8, the no-prompting word's 2, the password.
  zv::LogonRecord record{};
  zv::ExtendableOptions options{};
  std::uint16_t bNoPrompting = 1;
  std::size_t n = 0;
  auto take = [&](void* p, std::size_t nBytes) {
    std::size_t k = nSize - n < nBytes ? nSize - n : nBytes;
    std::memcpy(p, pData + n, k);
    n += k;
  };
  take(&record, sizeof record);
  take(&options, sizeof options);
  take(&bNoPrompting, sizeof bNoPrompting);
  std::string password(reinterpret_cast<const char*>(pData) + n, nSize - n);
  password = password.c_str();  // as the engine hands it: up to its NUL
  const bool bNullOptions = (bNoPrompting & 0x100) != 0;
  if (!g_bNoTerminal) {
    bNoPrompting = 1;
    options.nLogonMode = 0;
  }

  const zv::LogonRecord before = record;
  char szError[zv::kErrorBufferSize + 1];
  std::memset(szError, 'x', sizeof szError);
  szError[zv::kErrorBufferSize - 1] = '\0';
  szError[zv::kErrorBufferSize] = '#';  // one past the engine's buffer
  void* pHandle = reinterpret_cast<void*>(0x1);
  zv::Result r = session.X().SQLLogOnSQLServerWithExtendableOptions(
      &record, &pHandle, password.c_str(), bNoPrompting, bNullOptions ? nullptr : &options,
      szError);
  FUZZ_CHECK(fuzz::IsDriverResult(r));
  FUZZ_CHECK(szError[zv::kErrorBufferSize] == '#');
  FUZZ_CHECK(std::memchr(szError, '\0', zv::kErrorBufferSize) != nullptr);
  const std::uint16_t nMode = !bNullOptions && options.nSize >= 8 ? options.nLogonMode
                              : bNoPrompting != 0                 ? 0
                                                                  : 1;
  if (r == zv::kResultBadArgument && nMode >= 3) FUZZ_CHECK(pHandle == reinterpret_cast<void*>(1));
  if (nMode == 0 || r != zv::kResultOk) {
    // Only a dialog that chose a folder writes the record back.
    FUZZ_CHECK(std::memcmp(&before, &record, sizeof record) == 0);
  }
  if (r == zv::kResultOk) {
    FUZZ_CHECK(pHandle != nullptr && pHandle != reinterpret_cast<void*>(1));
    FUZZ_CHECK(session.X().SQLLogOffSQLServer(pHandle, 0) == zv::kResultOk);
  } else if (nMode < 3) {
    FUZZ_CHECK(pHandle == nullptr);
  }
  // A password no fixture text holds must not come back in a message.
  if (password.size() >= 6 && session.StoreText().find(password) == std::string::npos &&
      std::string(reinterpret_cast<const char*>(&before), sizeof before).find(password) ==
          std::string::npos) {
    FUZZ_CHECK(std::strstr(szError, password.c_str()) == nullptr);
  }
  FUZZ_CHECK(session.SpillFiles().empty());
  return 0;
}
