// host/engine.cpp: the engine's side of logon, open, query set-up and reading.
#include "host/engine.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Wraps the driver's C calls in objects that release what they acquired. LogOn fills a logon
// record and keeps the handle; CTable::Open uses both to open a data file and fetch its field and
// index descriptions. Select then marks the wanted fields in those descriptions, sizes the row
// buffers and runs the query, after which Read and Lookup fill the buffers and the Decode methods
// interpret them. Select must therefore come before reading, and a table must be destroyed before
// its connection, since closing it needs the connection's handle.
void CopyField(char* pField, std::size_t nSize, const std::string& text) {
  // One byte is kept for the terminator, so an 8-byte field takes at most 7 characters and longer
  // text is cut silently. nSize must be at least 1, or the subtraction wraps.
  std::size_t n = std::min(text.size(), nSize - 1);
  std::memcpy(pField, text.data(), n);
  pField[n] = '\0';
}

std::string FieldText(const char* pField, std::size_t nSize) {
  // Bounded by nSize as well as by the terminator, so a field filled to its last byte is not read
  // past its end.
  std::size_t n = 0;
  while (n < nSize && pField[n] != '\0') ++n;
  return std::string(pField, n);
}

// A value of type T at `p`, which the packed buffers do not align.
template <typename T>
T Unaligned(const std::uint8_t* p) noexcept {
  T value;
  // Copied bytewise because dereferencing a misaligned T pointer is undefined behaviour.
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

// =============================================================================================
// Session and language
// =============================================================================================

CSession::CSession(const CDriverModule& driver)
    : m_driver(driver), m_nInitResult(driver.Calls().SQLInitPhysicalDatabase(0)) {}

CSession::~CSession() {
  // Balances only an initialisation that succeeded.
  if (m_nInitResult == zv::kResultOk) m_driver.Calls().SQLTermPhysicalDatabase(0);
}

zv::Result SetLanguage(const CDriverModule& driver, const std::string& code) {
  return driver.Calls().SetPLangCode(code.c_str());
}

// =============================================================================================
// Connection
// =============================================================================================

std::unique_ptr<CConnection> CConnection::LogOn(const CDriverModule& driver,
                                                const COptions& options, zv::Result& result,
                                                std::string& error) {
  // The record is filled inside the connection because it is needed after logon: TableName and
  // CTable::Open hand it to the driver again.
  std::unique_ptr<CConnection> connection(new CConnection(driver));
  zv::LogonRecord& record = connection->m_record;
  CopyField(record.szProfile, sizeof record.szProfile, options.m_strProfile);
  CopyField(record.szLocation, sizeof record.szLocation, options.m_strLocation);
  CopyField(record.szItemType, sizeof record.szItemType, options.m_strItemType);
  zv::ExtendableOptions extended{};
  extended.nSize = sizeof extended;
  extended.nLogonMode = options.m_nLogonMode;
  char szError[zv::kErrorBufferSize] = {};
  void* pHandle = nullptr;
  // A missing password and an empty one reach the driver alike, as "".
  result = driver.Calls().SQLLogOnSQLServerWithExtendableOptions(
      &record, &pHandle, options.m_pPassword != nullptr ? options.m_pPassword->Get().c_str() : "",
      1, &extended, szError);
  error = FieldText(szError, sizeof szError);
  if (result != zv::kResultOk) return nullptr;
  // Stored only after success, so the destructor of a failed logon finds null and does not log
  // off.
  connection->m_pHandle = pHandle;
  return connection;
}

CConnection::~CConnection() {
  if (m_pHandle != nullptr) m_driver.Calls().SQLLogOffSQLServer(m_pHandle, 0);
}

std::string CConnection::Location() const {
  return FieldText(m_record.szLocation, sizeof m_record.szLocation);
}

std::string CConnection::ItemType() const {
  return FieldText(m_record.szItemType, sizeof m_record.szItemType);
}

std::optional<std::string> CConnection::TableName(const std::string& pattern,
                                                  zv::Result& result) const {
  // The pattern is laid into the request itself, so the buffer is the structure plus the text and
  // its terminator: a 5-character pattern adds 6 bytes. Zero filling leaves the members not set
  // below at 0.
  std::vector<char> request(sizeof(zv::TableNameRequest) + pattern.size() + 1, 0);
  auto* pRequest = reinterpret_cast<zv::TableNameRequest*>(request.data());
  pRequest->bWanted = 1;
  std::memcpy(request.data() + offsetof(zv::TableNameRequest, szPattern), pattern.c_str(),
              pattern.size() + 1);
  char* names[1] = {nullptr};
  std::uint16_t bReturned = 0;
  std::int32_t nCount = 0;
  char szError[zv::kErrorBufferSize] = {};
  result = m_driver.Calls().SQLFetchTableNameListVer19(0, &m_record, names, &bReturned, 0, &nCount,
                                                       pRequest, szError);
  std::optional<std::string> name;
  // Only a single match counts; none or several give an empty optional even when result is
  // kResultOk. The name is copied here, before the list that holds it is freed.
  if (result == zv::kResultOk && nCount == 1 && names[0] != nullptr) name = names[0];
  m_driver.Calls().SQLFreeTableNameList(names, nCount, 0);
  return name;
}

// =============================================================================================
// Table
// =============================================================================================

std::unique_ptr<CTable> CTable::Open(CConnection& connection, const std::string& strTableName,
                                     zv::Result& result, std::string& error) {
  const CExports& x = connection.Driver().Calls();
  // Created before the first driver call so that each early return releases whatever has been
  // obtained so far.
  std::unique_ptr<CTable> table(new CTable(connection));
  char szError[zv::kErrorBufferSize] = {};
  std::uint16_t bRecognised = 0;
  result = x.SQLOpenDataFileIfRecognizedVer19(connection.Handle(), &connection.Record(),
                                              strTableName.c_str(), 0, 0, &bRecognised,
                                              &table->m_pHandle, szError);
  error = FieldText(szError, sizeof szError);
  if (result != zv::kResultOk) return nullptr;  // the destructor closes a table-less data file
  result = x.SQLFetchDataFileInfo(table->m_pHandle, 0, &table->m_pInfo, szError);
  if (result != zv::kResultOk) {
    error = FieldText(szError, sizeof szError);
    return nullptr;
  }
  result = x.SQLFetchDataFileIndexInfo(table->m_pHandle, 0, &table->m_pIndex, 0);
  if (result != zv::kResultOk) return nullptr;
  const zv::DataFileInfo& info = *table->m_pInfo;
  // The driver's name pointers may be null, and building a std::string from null is undefined, so
  // null becomes an empty name here and for the fields below.
  table->m_strName = info.pszTableName != nullptr ? info.pszTableName : "";
  for (std::uint16_t i = 0; i < info.nFields; ++i) {
    const zv::FieldDescription& d = info.pFields[i];
    CFieldInfo f;
    f.m_strName = d.pszName != nullptr ? d.pszName : "";
    f.m_nType = d.nType;
    f.m_nLength = d.nLength;
    f.m_nKeyType = d.nKeyType;
    f.m_nKeyOffset = d.nKeyOffset;
    f.m_nKeySize = d.nKeySize;
    f.m_nStringId = d.nStringId;
    table->m_fields.push_back(f);
  }
  const zv::IndexInfo& index = *table->m_pIndex;
  for (std::uint16_t k = 0; k < index.nIndexes; ++k) {
    std::uint16_t nField = *index.pIndexes[k].pnFieldNumber;
    // Only the first field number of each index is looked at, and a number beyond the field list
    // is ignored.
    if (nField < table->m_fields.size()) table->m_fields[nField].m_bIndexed = true;
  }
  return table;
}

CTable::~CTable() {
  const CExports& x = m_connection.Driver().Calls();
  // Each resource is tested by itself because Open may have stopped after any of its steps.
  if (m_pInfo != nullptr) x.SQLFreeDataFileInfo(&m_pInfo, 0);
  if (m_pIndex != nullptr) x.SQLFreeDataFileIndexInfo(&m_pIndex, 0);
  if (m_pHandle != nullptr) {
    char szError[zv::kErrorBufferSize] = {};
    x.SQLCloseDataFile(m_connection.Handle(), &m_pHandle, szError);
  }
}

int CTable::FindField(const std::string& name) const {
  // Exact, case-sensitive comparison; the first of several equal names wins. The result is also
  // the position in the driver's field array, as Select expects it.
  for (std::size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].m_strName == name) return static_cast<int>(i);
  return -1;
}

zv::Result CTable::Select(const std::vector<int>& valueFields, const std::vector<int>& keyFields,
                          int nKeyField) {
  zv::DataFileInfo& info = *m_pInfo;
  // Flags per field drop duplicates and put the selection in field order, not the caller's: value
  // fields {5, 2, 2} become m_valueFields {2, 5}.
  std::vector<bool> bValue(info.nFields, false), bKey(info.nFields, false);
  // The checked access throws std::out_of_range for a bad index, including the -1 of FindField,
  // which the cast turns into a huge number.
  for (int i : valueFields) bValue.at(static_cast<std::size_t>(i)) = true;
  for (int i : keyFields) bKey.at(static_cast<std::size_t>(i)) = true;
  m_valueFields.clear();
  m_keyFields.clear();
  std::size_t nFlat = 0, nKeyEnd = 0;
  for (std::uint16_t i = 0; i < info.nFields; ++i) {
    zv::FieldDescription& d = info.pFields[i];
    // These are the driver's own descriptions, reused by each Select, so the marks and offsets of
    // unselected fields are reset too.
    d.bInFlat = bValue[i] ? 1 : 0;
    d.nFlatOffset = 0;
    d.bInKey = bKey[i] ? 1 : 0;
    d.nKeyBufOffset = 0;
    if (bValue[i]) {
      // Values are packed without gaps: widths 4, 8 and 2 get offsets 0, 4 and 12, and nFlat ends
      // at 14. This is why Decode cannot rely on alignment.
      d.nFlatOffset = static_cast<std::uint16_t>(nFlat);
      nFlat += zv::FlatWidthOfType(d.nType, d.nLength);
      m_valueFields.push_back(i);
    }
    if (bKey[i]) {
      d.nKeyBufOffset = d.nKeyOffset;
      // Keys stay at the offsets the driver gave them, so the buffer must reach the furthest end,
      // not the sum of sizes. A key at offset 10 of size 4 gives 10 + 4 + 8 = 22, and m_key then
      // gets 22 + 16 = 38 bytes.
      nKeyEnd = std::max<std::size_t>(nKeyEnd, std::size_t{d.nKeyOffset} + d.nKeySize + 8);
      m_keyFields.push_back(i);
    }
  }
  // The extra room keeps all four buffers non-empty even when nothing is selected, so the driver
  // gets a usable pointer each time.
  m_flat.assign(nFlat + 16, 0);
  m_key.assign(nKeyEnd + 16, 0);
  m_flatNulls.assign(m_valueFields.size() + 1, 0);
  m_keyNulls.assign(m_keyFields.size() + 1, 0);

  zv::IndexInfo& index = *m_pIndex;
  index.bUseAlternate = 0;
  index.nIndex = 0;
  // Index 0 stays chosen when none starts with nKeyField; if several do, the last one is taken.
  for (std::uint16_t k = 0; k < index.nIndexes; ++k)
    if (*index.pIndexes[k].pnFieldNumber == nKeyField) index.nIndex = k;

  // The descriptions go back to the driver with the marks made above, so those must be complete
  // before this call.
  void* files[1] = {m_pHandle};
  zv::DataFileInfo* infos[1] = {m_pInfo};
  zv::IndexInfo* indexes[1] = {m_pIndex};
  std::uint8_t block36[zv::kQueryBlock36Size], block34[zv::kQueryBlock34Size];
  return m_connection.Driver().Calls().SQLBuildAndExecSQLQueryVer110(
      0, 0, files, infos, 0, indexes, 1, 0, 0, 0, 0, 0, 0, block36, block34, 0);
}

zv::Result CTable::Read(bool& bRead, std::uint32_t& nSkipped, std::string& error) {
  char szError[zv::kErrorBufferSize] = {};
  std::uint16_t bFlag = 0;
  zv::Result r = m_connection.Driver().Calls().SQLReadNextRecurringRecord(
      0, m_pHandle, m_flat.data(), m_flatNulls.data(), m_key.data(), m_keyNulls.data(), &bFlag,
      &nSkipped, szError);
  // Whether a record arrived is told by the driver's flag, apart from the result code, so callers
  // have to look at both.
  bRead = bFlag != 0;
  error = FieldText(szError, sizeof szError);
  return r;
}

zv::Result CTable::Lookup(const std::vector<std::uint8_t>* pKey, bool bRestart, bool& bFound,
                          std::string& error) {
  char szError[zv::kErrorBufferSize] = {};
  std::uint16_t bKeyNull = pKey == nullptr ? 1 : 0;
  // A null key is sent as the flag set to 1 plus eight zero bytes, so the driver still receives a
  // valid pointer.
  std::vector<std::uint8_t> key = pKey != nullptr ? *pKey : std::vector<std::uint8_t>(8, 0);
  std::uint16_t bFlag = 0;
  // The record lands in the same buffers Read uses, so a lookup overwrites the row read before it;
  // decode that row first if it is still needed.
  zv::Result r = m_connection.Driver().Calls().SQLLookupMatchingRecurringRecord(
      0, m_pHandle, key.data(), &bKeyNull, 0, bRestart ? 1 : 0, m_flat.data(), m_flatNulls.data(),
      m_key.data(), m_keyNulls.data(), &bFlag, szError);
  bFound = bFlag != 0;
  error = FieldText(szError, sizeof szError);
  return r;
}

CValue CTable::Decode(const std::uint8_t* p, std::uint16_t nType, std::uint16_t nLength, bool bNull,
                      bool bFetchMemo) const {
  CValue v;
  // Returns the default CValue without touching p.
  if (bNull) return v;
  switch (nType) {
    case zv::kTypeByte0:
    case zv::kTypeByte:
    case zv::kTypeBoolean:
      v.m_nKind = CValue::Kind::kInteger;
      v.m_nInteger = p[0];
      break;
    case zv::kTypeWord2:
    case zv::kTypeWord:
      v.m_nKind = CValue::Kind::kInteger;
      // Read as unsigned: bytes FF FF give 65535, whereas the four-byte types below are signed and
      // FF FF FF FF gives -1.
      v.m_nInteger = Unaligned<std::uint16_t>(p);
      break;
    case zv::kTypeInteger:
    case zv::kTypeLong:
    case zv::kTypeDayNumber:
      v.m_nKind = CValue::Kind::kInteger;
      v.m_nInteger = Unaligned<std::int32_t>(p);
      break;
    case zv::kTypeDouble:
    case zv::kTypeCurrency:
      v.m_nKind = CValue::Kind::kDouble;
      v.m_dDouble = Unaligned<double>(p);
      break;
    case zv::kTypeText:
      v.m_nKind = CValue::Kind::kText;
      // nLength caps the text, which need not be terminated within its field.
      v.m_strText = FieldText(reinterpret_cast<const char*>(p), nLength);
      break;
    case zv::kTypeMemo: {
      v.m_nKind = CValue::Kind::kText;
      v.m_bMemo = true;
      // The row holds only a reference to the memo; it is kept in the value even when the text is
      // not fetched.
      std::memcpy(&v.m_memo, p, sizeof v.m_memo);
      if (bFetchMemo) {
        std::optional<std::string> text = FetchMemo(v.m_memo, v.m_nMemoResult);
        if (text) v.m_strText = *text;
        // An absent text is a loss only if the reference promises one: length 0 with kResultOk is
        // an empty memo, length 12 without text is lost. A result other than kResultOk counts as
        // lost even if some text came back.
        v.m_bMemoLost = (!text && v.m_memo.nLength != 0) || v.m_nMemoResult != zv::kResultOk;
      }
      break;
    }
    default:
      v.m_nKind = CValue::Kind::kNotDeliverable;
  }
  return v;
}

const std::vector<int>& CTable::SelectedIn(Form form) const noexcept {
  return form == Form::kValue ? m_valueFields : m_keyFields;
}

CValue CTable::DecodeSelected(Form form, std::size_t k) const {
  if (form == Form::kValue) {
    const zv::FieldDescription& d = m_pInfo->pFields[m_valueFields[k]];
    // Null flags go by position in the selection, offsets by field: with m_valueFields {2, 5}, k =
    // 1 reads the description of field 5 but m_flatNulls[1].
    return Decode(m_flat.data() + d.nFlatOffset, d.nType, d.nLength, m_flatNulls[k] != 0, true);
  }
  const zv::FieldDescription& d = m_pInfo->pFields[m_keyFields[k]];
  // The same field is decoded by its key type and key size here, which can differ from its value
  // form; memo texts are not fetched for keys.
  return Decode(m_key.data() + d.nKeyBufOffset, d.nKeyType, d.nKeySize, m_keyNulls[k] != 0, false);
}

std::vector<CValue> CTable::DecodeAll(Form form) const {
  std::vector<CValue> values;
  for (std::size_t k = 0; k < SelectedIn(form).size(); ++k)
    values.push_back(DecodeSelected(form, k));
  return values;
}

CValue CTable::DecodeField(Form form, int nField) const {
  const std::vector<int>& selected = SelectedIn(form);
  auto it = std::find(selected.begin(), selected.end(), nField);
  if (it != selected.end())
    return DecodeSelected(form, static_cast<std::size_t>(it - selected.begin()));
  // A field left out of the last Select is reported as not deliverable, so it cannot be mistaken
  // for a null value.
  CValue v;
  v.m_nKind = CValue::Kind::kNotDeliverable;
  return v;
}

std::optional<std::string> CTable::FetchMemo(const zv::MemoReference& reference,
                                             zv::Result& result) const {
  const CExports& x = m_connection.Driver().Calls();
  char* pszText = nullptr;
  result = x.SQLFetchPersistentMemoField(m_pHandle, &reference, &pszText, 0);
  if (pszText == nullptr) return std::nullopt;
  // Copied before the driver's buffer is given back. Text can be returned along with a failing
  // result, which is why Decode checks both.
  std::string text = pszText;
  x.SQLFreePersistentMemoField(0, pszText, 0);
  return text;
}

zv::Result CTable::TermForReading() {
  // m_pHandle stays set, so the destructor still closes the data file afterwards.
  return m_connection.Driver().Calls().SQLTermDataFileForReading(m_pHandle, 0);
}

std::vector<std::uint8_t> KeyBytes(std::int32_t n) {
  // The number fills the first four bytes in the machine's byte order and the rest stay zero: on a
  // little-endian machine 5 becomes 05 followed by seven zero bytes.
  std::vector<std::uint8_t> bytes(8, 0);
  std::memcpy(bytes.data(), &n, 4);
  return bytes;
}

std::vector<std::uint8_t> KeyBytes(const std::string& text, std::uint16_t nKeySize) {
  // Padded with zeros to the key size but never cut: "abc" takes 8 bytes for key size 8, and 4
  // bytes for key size 2, so a terminator always follows the text.
  std::vector<std::uint8_t> bytes(std::max<std::size_t>(nKeySize, text.size() + 1), 0);
  std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

}  // namespace host
