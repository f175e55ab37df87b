// host/engine.h: the engine's calls as a report engine makes them: logon, open, describe, query
// set-up, reads, lookups and memo texts, with the flat record and key buffer decoded into values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/driver_module.h"
#include "platform/secret.h"

namespace host {

// The module-level set-up an engine makes before its first logon: SQLInitPhysicalDatabase when
// constructed, SQLTermPhysicalDatabase when destroyed (only after an initialisation that
// succeeded).
class CSession {
 public:
  explicit CSession(const CDriverModule& driver);
  ~CSession();
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;
  // The result of SQLInitPhysicalDatabase.
  zv::Result InitResult() const noexcept { return m_nInitResult; }

 private:
  const CDriverModule& m_driver;
  zv::Result m_nInitResult;
};

// Sets the driver's language (SetPLangCode; empty: the profile's sLanguage).
[[nodiscard]] zv::Result SetLanguage(const CDriverModule& driver, const std::string& code);

// A logged-on connection. Logs off when destroyed.
class CConnection {
 public:
  struct COptions {
    std::string m_strProfile;
    std::string m_strLocation;  // data-source location (folder names joined by '@')
    std::string m_strItemType;  // item-type name, as a dialog logon writes it back
    // The caller's, so the options hold no copy of it; null: none. Never printed.
    const platform::CSecretString* m_pPassword = nullptr;
    std::uint16_t m_nLogonMode = 0;
  };

  // Logs on through SQLLogOnSQLServerWithExtendableOptions. Null on failure, with the result
  // and the driver's error text.
  static std::unique_ptr<CConnection> LogOn(const CDriverModule& driver, const COptions& options,
                                            zv::Result& result, std::string& error);
  ~CConnection();
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  const CDriverModule& Driver() const noexcept { return m_driver; }
  void* Handle() const noexcept { return m_pHandle; }
  // The logon record as the logon left it (a dialog logon writes the location and item type).
  const zv::LogonRecord& Record() const noexcept { return m_record; }
  std::string Location() const;
  std::string ItemType() const;
  // The one table name the data source offers for `pattern` (empty: every name), or nothing.
  std::optional<std::string> TableName(const std::string& pattern, zv::Result& result) const;

 private:
  CConnection(const CDriverModule& driver) : m_driver(driver) {}
  const CDriverModule& m_driver;
  void* m_pHandle = nullptr;
  zv::LogonRecord m_record{};
};

// One field as the driver describes it.
struct CFieldInfo {
  std::string m_strName;
  std::uint16_t m_nType = 0, m_nLength = 0, m_nKeyType = 0, m_nKeyOffset = 0, m_nKeySize = 0,
                m_nStringId = 0;
  bool m_bIndexed = false;  // offered as a one-field index
};

// A decoded value of one field in one form.
struct CValue {
  enum class Kind { kNull, kInteger, kDouble, kText, kNotDeliverable };
  Kind m_nKind = Kind::kNull;
  std::int64_t m_nInteger = 0;
  double m_dDouble = 0;
  std::string m_strText;  // texts, and memo texts fetched through the driver
  bool m_bMemo = false;   // the value came through a memo reference
  // The reference gives a length, yet the driver handed back no text for it: the text is lost,
  // which is no empty text.
  bool m_bMemoLost = false;
  zv::Result m_nMemoResult = 0;  // what the memo fetch answered
  zv::MemoReference m_memo{};
};

// An open data file. Frees its descriptions and closes the data file when destroyed.
class CTable {
 public:
  static std::unique_ptr<CTable> Open(CConnection& connection, const std::string& strTableName,
                                      zv::Result& result, std::string& error);
  ~CTable();
  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;

  const std::vector<CFieldInfo>& Fields() const noexcept { return m_fields; }
  // The position of a field by its exact name, or -1.
  int FindField(const std::string& name) const;
  const std::string& Name() const noexcept { return m_strName; }

  // Marks the fields and sets up the query: value fields packed into the flat record in field
  // order, key fields at the offsets the driver proposed, the index of `nKeyField` (-1: none).
  [[nodiscard]] zv::Result Select(const std::vector<int>& valueFields,
                                  const std::vector<int>& keyFields, int nKeyField);
  // Reads the next record. `bRead` false at the end of the data.
  [[nodiscard]] zv::Result Read(bool& bRead, std::uint32_t& nSkipped, std::string& error);
  // The next record whose key field equals `key` (raw bytes in the key form; null: a null key).
  [[nodiscard]] zv::Result Lookup(const std::vector<std::uint8_t>* pKey, bool bRestart,
                                  bool& bFound, std::string& error);
  // The values of the last record read, one per selected field, in selection order.
  std::vector<CValue> Values() const { return DecodeAll(Form::kValue); }
  std::vector<CValue> KeyValues() const { return DecodeAll(Form::kKey); }
  // The value form (key form) of field `nField` in the last record read; a field that is not
  // selected in that form reads as not deliverable.
  CValue ValueOf(int nField) const { return DecodeField(Form::kValue, nField); }
  CValue KeyValueOf(int nField) const { return DecodeField(Form::kKey, nField); }
  // The text behind a memo reference, as SQLFetchPersistentMemoField gives it (nothing: null).
  std::optional<std::string> FetchMemo(const zv::MemoReference& reference,
                                       zv::Result& result) const;
  // Ends the reading: memo references handed out so far can no longer be resolved.
  [[nodiscard]] zv::Result TermForReading();

 private:
  // The value form in the flat record, or the key form in the key buffer.
  enum class Form { kValue, kKey };

  explicit CTable(CConnection& connection) : m_connection(connection) {}
  const std::vector<int>& SelectedIn(Form form) const noexcept;
  // The `k`th selected field of `form`; memo texts are fetched for the value form only.
  CValue DecodeSelected(Form form, std::size_t k) const;
  std::vector<CValue> DecodeAll(Form form) const;
  CValue DecodeField(Form form, int nField) const;
  CValue Decode(const std::uint8_t* p, std::uint16_t nType, std::uint16_t nLength, bool bNull,
                bool bFetchMemo) const;

  CConnection& m_connection;
  void* m_pHandle = nullptr;
  std::string m_strName;
  zv::DataFileInfo* m_pInfo = nullptr;
  zv::IndexInfo* m_pIndex = nullptr;
  std::vector<CFieldInfo> m_fields;
  std::vector<int> m_valueFields, m_keyFields;
  std::vector<std::uint8_t> m_flat, m_key;
  std::vector<std::uint16_t> m_flatNulls, m_keyNulls;
};

// The key form of a value, as bytes for Lookup.
std::vector<std::uint8_t> KeyBytes(std::int32_t n);
std::vector<std::uint8_t> KeyBytes(const std::string& text, std::uint16_t nKeySize);

}  // namespace host
