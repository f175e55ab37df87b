// tests/tablemodel/memo_file_peer.h: what the memo file suites see of a MemoFile besides its
// interface (the spill file's name), and appending a text in one call.
#pragma once

#include <string>
#include <string_view>

#include "tablemodel/memo_file.h"

namespace tablemodel {

class CMemoFileTestPeer {
 public:
  // The name the spill file was created under; empty when none was created.
  static const std::string& PathOf(const MemoFile& memo) noexcept { return memo.m_file.GetName(); }
};

}  // namespace tablemodel

namespace testsupport {

// Appends `text` to `memo`; `*pReference` (when given) receives what Append filled in.
[[nodiscard]] inline bool AppendText(tablemodel::MemoFile& memo, std::string_view text,
                                     zv::MemoReference* pReference = nullptr) {
  zv::MemoReference reference{};
  const bool bAppended = memo.Append(text.data(), text.size(), reference);
  if (pReference != nullptr) *pReference = reference;
  return bAppended;
}

}  // namespace testsupport
