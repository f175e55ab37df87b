// tests/driver/connection_peer.h: what the driver's tests see of a COutlookConnection beyond its
// interface: its open data files, in order.
#pragma once

#include <vector>

#include "driver/connection.h"

class COutlookConnectionTestPeer {
 public:
  // The connection's open data files, oldest first.
  static const std::vector<CDataFile*>& DataFiles(const COutlookConnection& connection) {
    return connection.m_apDataFiles;
  }
};
