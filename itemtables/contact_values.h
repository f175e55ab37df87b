// itemtables/contact_values.h: the Contact table's own reading of user properties.
#pragma once

#include <cstdint>

#include "automation/dispatch_driver.h"
#include "automation/variant.h"
#include "tablemodel/field_value.h"
#include "tablemodel/sql_field.h"

namespace itemtables {

using tablemodel::COutlookField;
using tablemodel::CSQLFieldValue;

// Whether a contact's user property makes a field: not when its value on this item is an object.
bool AcceptsContactUserProperty(automation::DispatchDriver& property);

// The value form of a contact's user value of type `nUserType` for `field`: the value coerced to
// the type its user-property type shows (a number stored as text still reads as a number); an
// empty value reads null. Texts whose conversion to the ANSI code page fails read empty.
// Coercion errors propagate as automation errors.
void ConvertContactUserVariant(std::int32_t nUserType, const automation::Variant& data,
                               const COutlookField& field, CSQLFieldValue& value);

}  // namespace itemtables
