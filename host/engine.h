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
class Session {
 public:
  explicit Session(const DriverModule& driver);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // The result of SQLInitPhysicalDatabase.
  zv::Result InitResult() const noexcept { return m_nInitResult; }

 private:
  const DriverModule& m_driver;
  zv::Result m_nInitResult;
};

// Sets the driver's language (SetPLangCode; empty: the profile's sLanguage).
[[nodiscard]] zv::Result SetLanguage(const DriverModule& driver, const std::string& code);

// A logged-on connection. Logs off when destroyed.
class Connection {
 public:
  struct Options {
    std::string strProfile;
    std::string strLocation;  // data-source location (folder names joined by '@')
    std::string strItemType;  // item-type name, as a dialog logon writes it back
    // The caller's, so the options hold no copy of it; null: none. Never printed.
    const platform::CSecretString* pPassword = nullptr;
    std::uint16_t nLogonMode = 0;
  };

  // Logs on through SQLLogOnSQLServerWithExtendableOptions. Null on failure, with the result
  // and the driver's error text.
  static std::unique_ptr<Connection> LogOn(const DriverModule& driver, const Options& options,
                                           zv::Result& result, std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const DriverModule& Driver() const noexcept { return m_driver; }
  void* Handle() const noexcept { return m_pHandle; }
  // The logon record as the logon left it (a dialog logon writes the location and item type).
  const zv::LogonRecord& Record() const noexcept { return m_record; }
  std::string Location() const;
  std::string ItemType() const;
  // The one table name the data source offers for `pattern` (empty: every name), or nothing.
  std::optional<std::string> TableName(const std::string& pattern, zv::Result& result) const;

 private:
  Connection(const DriverModule& driver) : m_driver(driver) {}
  const DriverModule& m_driver;
  void* m_pHandle = nullptr;
  zv::LogonRecord m_record{};
};

// One field as the driver describes it.
struct FieldInfo {
  std::string strName;
  std::uint16_t nType = 0, nLength = 0, nKeyType = 0, nKeyOffset = 0, nKeySize = 0, nStringId = 0;
  bool bIndexed = false;  // offered as a one-field index
};

// A decoded value of one field in one form.
struct Value {
  enum class Kind { Null, Integer, Double, Text, NotDeliverable };
  Kind nKind = Kind::Null;
  std::int64_t nInteger = 0;
  double dDouble = 0;
  std::string strText;  // texts, and memo texts fetched through the driver
  bool bMemo = false;   // the value came through a memo reference
  // The reference gives a length, yet the driver handed back no text for it: the text is lost,
  // which is no empty text.
  bool bMemoLost = false;
  zv::Result nMemoResult = 0;  // what the memo fetch answered
  zv::MemoReference memo{};
};

// An open data file. Frees its descriptions and closes the data file when destroyed.
class Table {
 public:
  static std::unique_ptr<Table> Open(Connection& connection, const std::string& strTableName,
                                     zv::Result& result, std::string& error);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::vector<FieldInfo>& Fields() const noexcept { return m_fields; }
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
  std::vector<Value> Values() const { return DecodeAll(Form::kValue); }
  std::vector<Value> KeyValues() const { return DecodeAll(Form::kKey); }
  // The value form (key form) of field `nField` in the last record read; a field that is not
  // selected in that form reads as not deliverable.
  Value ValueOf(int nField) const { return DecodeField(Form::kValue, nField); }
  Value KeyValueOf(int nField) const { return DecodeField(Form::kKey, nField); }
  // The text behind a memo reference, as SQLFetchPersistentMemoField gives it (nothing: null).
  std::optional<std::string> FetchMemo(const zv::MemoReference& reference,
                                       zv::Result& result) const;
  // Ends the reading: memo references handed out so far can no longer be resolved.
  [[nodiscard]] zv::Result TermForReading();

 private:
  // The value form in the flat record, or the key form in the key buffer.
  enum class Form { kValue, kKey };

  explicit Table(Connection& connection) : m_connection(connection) {}
  const std::vector<int>& SelectedIn(Form form) const noexcept;
  // The `k`th selected field of `form`; memo texts are fetched for the value form only.
  Value DecodeSelected(Form form, std::size_t k) const;
  std::vector<Value> DecodeAll(Form form) const;
  Value DecodeField(Form form, int nField) const;
  Value Decode(const std::uint8_t* p, std::uint16_t nType, std::uint16_t nLength, bool bNull,
               bool bFetchMemo) const;

  Connection& m_connection;
  void* m_pHandle = nullptr;
  std::string m_strName;
  zv::DataFileInfo* m_pInfo = nullptr;
  zv::IndexInfo* m_pIndex = nullptr;
  std::vector<FieldInfo> m_fields;
  std::vector<int> m_valueFields, m_keyFields;
  std::vector<std::uint8_t> m_flat, m_key;
  std::vector<std::uint16_t> m_flatNulls, m_keyNulls;
};

// The key form of a value, as bytes for Lookup.
std::vector<std::uint8_t> KeyBytes(std::int32_t n);
std::vector<std::uint8_t> KeyBytes(const std::string& text, std::uint16_t nKeySize);

}  // namespace host
