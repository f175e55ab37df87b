// tests/fuzz/fuzz_table_name_request.cpp: the table-name request and the logon record's location
// as raw bytes through the built module: the request is read within its 268 bytes (no NUL
// needed), and the one name comes back exactly when the wanted word is set and the pattern, as
// far as its field holds it, matches the location's last level.
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/driver_session.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::CDriverSession::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
  // Layout: the request's 268 bytes, then the location field's 255 (both zero-padded).
  // The request is its own allocation of exactly its size: a read past it is the sanitizer's.
  std::vector<char> request(sizeof(zv::TableNameRequest), '\0');
  const std::size_t nRequest = nSize < request.size() ? nSize : request.size();
  std::memcpy(request.data(), pData, nRequest);
  zv::LogonRecord record{};
  const std::size_t nLocation = nSize - nRequest < sizeof record.szLocation
                                    ? nSize - nRequest
                                    : sizeof record.szLocation;
  std::memcpy(record.szLocation, pData + nRequest, nLocation);
  const auto* pRequest = reinterpret_cast<const zv::TableNameRequest*>(request.data());

  char* names[2] = {nullptr, reinterpret_cast<char*>(0x1)};
  std::uint16_t bReturned = 7;
  std::int32_t nCount = -1;
  const zv::Result r = session.X().SQLFetchTableNameListVer19(0, &record, names, &bReturned, 0,
                                                              &nCount, pRequest, nullptr);
  FUZZ_CHECK(r == zv::kResultOk);
  FUZZ_CHECK(names[1] == reinterpret_cast<char*>(0x1));  // one name at most
  // The name is the location's last level (no multi-byte code page here), the pattern what its
  // field holds up to a NUL.
  const std::string location = zv::FieldText(record.szLocation, sizeof record.szLocation);
  const std::string name = location.substr(location.rfind('@') + 1);
  const std::string pattern = zv::FieldText(pRequest->szPattern, sizeof pRequest->szPattern);
  const bool bListed =
      pRequest->bWanted != 0 && (pattern.empty() || fuzz::LikeMatches(name, pattern));
  FUZZ_CHECK(nCount == (bListed ? 1 : 0));
  FUZZ_CHECK(bReturned == (bListed ? 1 : 7));
  if (bListed) {
    FUZZ_CHECK(names[0] != nullptr && name == names[0]);
    FUZZ_CHECK(session.X().SQLFreeTableNameList(names, nCount, 0) == zv::kResultOk);
  }
  return 0;
}
