// itemtables/table_factory.h: making the item table that a folder's item-type name asks for.
#pragma once

#include <memory>
#include <string>

#include "tablemodel/outlook_table.h"

namespace itemtables {

using tablemodel::COutlookTable;

// A new, empty table (owned by the caller) of the class whose string-table name (2001 to 2005,
// from the current resource module) equals `typeName` exactly; null for any other name.
std::unique_ptr<COutlookTable> MakeTableForTypeName(const std::u16string& typeName);

}  // namespace itemtables
