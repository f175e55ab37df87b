// tablemodel/sql_field.cpp: describing fields to the engine and taking them back.
#include "tablemodel/sql_field.h"

namespace tablemodel {

// Leaves pszName untouched, so a description filled here carries no name until the caller sets
// one, although Assign reads it back.
zv::FieldDescription* CSQLField::Describe(zv::FieldDescription* pDescription,
                                          std::uint16_t nOffset) const {
  pDescription->nType = m_nType;
  pDescription->nLength = m_nLength;
  pDescription->nZero8 = 0;
  pDescription->nZero12 = 0;
  pDescription->nOne14 = 1;
  pDescription->nKeyType = m_nKeyType;
  pDescription->nKeyOffset = nOffset;
  pDescription->nKeySize = m_nKeySize;
  pDescription->nStringId = 0;
  return pDescription;
}

void CSQLField::Assign(const zv::FieldDescription* pDescription) {
  // A std::string must not be assigned a null pointer, so a missing name becomes empty.
  m_strName = pDescription->pszName != nullptr ? pDescription->pszName : "";
  m_nType = pDescription->nType;
  m_nLength = pDescription->nLength;
  m_nKeyType = pDescription->nKeyType;
  m_nKeySize = pDescription->nKeySize;
}

zv::FieldDescription* COutlookField::Describe(zv::FieldDescription* pDescription,
                                              std::uint16_t nOffset) const {
  // The base call must come first: it zeroes nStringId, which would wipe the id stored below.
  CSQLField::Describe(pDescription, nOffset);
  pDescription->nStringId = m_nStringId;
  return pDescription;
}

void COutlookField::Assign(const zv::FieldDescription* pDescription) {
  // An id of 0, as user-defined fields have, makes MakeValueSteps look up no definition row.
  m_nStringId = pDescription->nStringId;
  CSQLField::Assign(pDescription);
}

}  // namespace tablemodel
