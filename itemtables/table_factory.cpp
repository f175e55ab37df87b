// itemtables/table_factory.cpp: the item-type names and the table class each one makes.
#include "itemtables/table_factory.h"

#include "itemtables/item_tables.h"
#include "language/language.h"

namespace itemtables {

namespace {

template <class Table>
std::unique_ptr<COutlookTable> Make() {
  return std::make_unique<Table>();
}

struct CTableType {
  std::uint16_t m_nNameId;  // the table name's string id
  std::unique_ptr<COutlookTable> (*m_pMake)();
};

constexpr CTableType kTableTypes[] = {
    {2001, &Make<CAppointmentTable>},  // "Appointment"
    {2002, &Make<CContactTable>},      // "Contact"
    {2003, &Make<CJournalTable>},      // "Journal Entry"
    {2004, &Make<CTaskTable>},         // "Task"
    {2005, &Make<CMailTable>},         // "Mail"
};

}  // namespace

std::unique_ptr<COutlookTable> MakeTableForTypeName(const std::u16string& typeName) {
  for (const CTableType& type : kTableTypes) {
    std::u16string name;
    if (!language::LoadResourceString(type.m_nNameId, name)) continue;
    if (name == typeName) return type.m_pMake();
  }
  return nullptr;
}

}  // namespace itemtables
