// tests/fuzz/fuzz_memo_reference.cpp: memo references as the engine hands them back, any ten
// bytes, to a data file with a spill file, to another data file, or to one whose reading ended:
// the fetch gives a driver result and either no text or a whole NUL-terminated one that lies
// inside the spill file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "tests/fuzz/driver_session.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

struct Open {
  std::unique_ptr<host::CConnection> connection;
  std::unique_ptr<host::CTable> tables[2];
  std::uint32_t nSpillEnd[2] = {0, 0};  // the end of each table's memo texts
};

Open& TheTables() {
  static Open* pOpen = [] {
    auto* p = new Open();  // lives as long as the process
    fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
    host::CConnection::COptions options;
    options.m_strProfile = "Main";
    options.m_strLocation = "Mailbox@Inbox";
    options.m_strItemType = "Mail";
    zv::Result r = 0;
    std::string error;
    p->connection = host::CConnection::LogOn(session.Driver(), options, r, error);
    FUZZ_CHECK(p->connection != nullptr);
    for (int t = 0; t < 2; ++t) {
      p->tables[t] = host::CTable::Open(*p->connection, "Inbox", r, error);
      FUZZ_CHECK(p->tables[t] != nullptr);
      host::CTable& table = *p->tables[t];
      // The second table reads its first record only: references to the first table's later
      // texts lie past the end of its spill file.
      FUZZ_CHECK(table.Select({table.FindField("Message")}, {}, -1) == zv::kResultOk);
      for (;;) {
        bool bRead = false;
        std::uint32_t nSkipped = 0;
        FUZZ_CHECK(table.Read(bRead, nSkipped, error) == zv::kResultOk);
        if (!bRead) break;
        host::CValue v = table.Values()[0];
        if (v.m_bMemo) {
          std::uint32_t nEnd = v.m_memo.nPosition + v.m_memo.nLength;
          if (nEnd > p->nSpillEnd[t]) p->nSpillEnd[t] = nEnd;
        }
        if (t == 1) break;
      }
    }
    // The tables and the connection go back at exit (their records are packed, which the leak
    // checker cannot follow).
    std::atexit([] {
      Open& o = TheTables();
      o.tables[0].reset();
      o.tables[1].reset();
      o.connection.reset();
    });
    return p;
  }();
  return *pOpen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < 1) return 0;
  fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
  Open& open = TheTables();
  // Byte 0: which data file (0, 1, or none); the next ten: the reference, zero-padded.
  const int nWhich = pData[0] % 3;
  zv::MemoReference reference{};
  std::memcpy(&reference, pData + 1, nSize - 1 < sizeof reference ? nSize - 1 : sizeof reference);
  char* pszText = reinterpret_cast<char*>(0x1);
  zv::Result r = zv::kResultOk;
  if (nWhich < 2) {
    std::optional<std::string> text = open.tables[nWhich]->FetchMemo(reference, r);
    FUZZ_CHECK(fuzz::IsDriverResult(r));
    if (text) {
      std::uint32_t nLength = 0, nPosition = 0;
      std::memcpy(&nLength, reinterpret_cast<const char*>(&reference) + 2, 4);
      std::memcpy(&nPosition, reinterpret_cast<const char*>(&reference) + 6, 4);
      FUZZ_CHECK(text->size() <= nLength);
      FUZZ_CHECK(std::uint64_t{nPosition} + nLength <= open.nSpillEnd[nWhich]);
    }
  } else {
    r = session.X().SQLFetchPersistentMemoField(nullptr, &reference, &pszText, 0);
    FUZZ_CHECK(fuzz::IsDriverResult(r));
    FUZZ_CHECK(pszText == nullptr);
  }
  FUZZ_CHECK(session.SpillFiles().size() == 2);  // one spill file per table with a memo
  return 0;
}
