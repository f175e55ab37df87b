// tests/tablemodel/outlook_table_peer.h: the state of an Outlook table and its records that the
// tests look at and no caller reads.
#pragma once

#include <cstdint>

#include "tablemodel/outlook_record.h"
#include "tablemodel/outlook_table.h"

namespace tablemodel {

class COutlookTableTestPeer {
 public:
  static bool IsExpanded(const COutlookTable& table, ExpandFlag nFlag) {
    return table.IsExpanded(nFlag);
  }
  // The 1-based index of the record's item, and the element it reads of list level `nLevel`.
  static std::uint32_t ItemOf(const CSQLRecord& record) { return Outlook(record).m_nItem; }
  static std::int32_t ElementOf(const CSQLRecord& record, std::uint8_t nLevel) {
    return Outlook(record).m_anElements[nLevel];
  }

 private:
  static const COutlookRecord& Outlook(const CSQLRecord& record) {
    return static_cast<const COutlookRecord&>(record);
  }
};

}  // namespace tablemodel
