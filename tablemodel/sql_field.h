// tablemodel/sql_field.h: field descriptors (CSQLField, COutlookField) and CQXFieldInfo.
#pragma once

#include <cstdint>
#include <string>

#include "abi/records.h"

namespace tablemodel {

// One field of a table: its name and the shape of its value form and key form.
class CSQLField {
 public:
  CSQLField() = default;
  virtual ~CSQLField() = default;
  CSQLField(const CSQLField&) = delete;
  CSQLField& operator=(const CSQLField&) = delete;

  // Writes the field's members into `pDescription` with the proposed key offset `nOffset` and
  // string id 0, and the constant words of a field description. The name pointer and the four
  // words the engine fills are left as they are. Returns `pDescription`.
  virtual zv::FieldDescription* Describe(zv::FieldDescription* pDescription,
                                         std::uint16_t nOffset) const;
  // Takes name, type, length, key type and key size from a field description.
  virtual void Assign(const zv::FieldDescription* pDescription);

  std::string m_strName;         // the field name as the engine sees it
  std::uint16_t m_nKeySize = 0;  // bytes of the key form
  std::uint16_t m_nLength = 0;   // bytes of the value form (text: buffer size with the NUL)
  std::uint16_t m_nKeyType = 0;  // type code of the key form
  std::uint16_t m_nType = zv::kTypeUnknown;  // type code of the value form; 13 marks a memo
};

struct CFieldRow;

// A field of an Outlook table: adds the string id that ties a built-in field to its property.
class COutlookField : public CSQLField {
 public:
  zv::FieldDescription* Describe(zv::FieldDescription* pDescription,
                                 std::uint16_t nOffset) const override;
  void Assign(const zv::FieldDescription* pDescription) override;

  std::uint16_t m_nStringId = 0;  // string id of a built-in field's name; 0 for user-defined
  // The definition row of m_nStringId as the table last found it (a record reads it for every
  // value); valid while m_nRowOf equals m_nStringId.
  mutable const CFieldRow* m_pRow = nullptr;
  mutable std::uint16_t m_nRowOf = 0;
};

// The description of a user-defined field while a field list is being built.
class CQXFieldInfo {
 public:
  CQXFieldInfo(std::string strName, std::uint16_t nType, std::uint16_t nLength,
               std::uint16_t nKeyType, std::uint16_t nKeySize)
      : m_strName(std::move(strName)),
        m_nType(nType),
        m_nLength(nLength),
        m_nKeyType(nKeyType),
        m_nKeySize(nKeySize) {}

  std::string m_strName;
  std::uint16_t m_nType;
  std::uint16_t m_nLength;
  std::uint16_t m_nKeyType;
  std::uint16_t m_nKeySize;
};

}  // namespace tablemodel
