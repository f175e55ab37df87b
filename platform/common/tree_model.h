// platform/common/tree_model.h: the items of a tree control in memory, siblings sorted by text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace platform {

struct CTreeNode {
  std::string m_strText;
  int m_nImage = 0;
  std::intptr_t m_nData = 0;
  CTreeNode* m_pParent = nullptr;
  std::vector<std::unique_ptr<CTreeNode>> m_children;
  bool m_bExpanded = false;
  bool m_bExpandedOnce = false;
};

// Case-insensitive, as a tree view sorts its siblings.
inline bool SortsBefore(const std::string& a, const std::string& b) noexcept {
  return ascii::CompareNoCase(a, b) < 0;
}

// The nodes below an invisible root (kTreeRoot) and the walks a tree control answers; what
// selecting and expanding do is the control's own.
class CTreeModel {
 public:
  CTreeNode& NodeOf(TreeItem hItem) {
    return hItem == kTreeRoot ? m_root : *static_cast<CTreeNode*>(hItem);
  }
  const CTreeNode& NodeOf(TreeItem hItem) const {
    return hItem == kTreeRoot ? m_root : *static_cast<const CTreeNode*>(hItem);
  }
  const CTreeNode& Root() const { return m_root; }

  // After every sibling that does not sort after the new text: equal texts keep their order.
  TreeItem Insert(TreeItem hParent, const std::string& text, int nImage, std::intptr_t nData) {
    CTreeNode& parent = NodeOf(hParent);
    auto node = std::make_unique<CTreeNode>();
    node->m_strText = text;
    node->m_nImage = nImage;
    node->m_nData = nData;
    node->m_pParent = &parent;
    auto it = std::find_if(
        parent.m_children.begin(), parent.m_children.end(),
        [&](const std::unique_ptr<CTreeNode>& p) { return SortsBefore(text, p->m_strText); });
    CTreeNode* pNew = node.get();
    parent.m_children.insert(it, std::move(node));
    return pNew;
  }

  TreeItem FirstChild(TreeItem hItem) const {
    const CTreeNode& node = NodeOf(hItem);
    return node.m_children.empty() ? kTreeRoot : node.m_children.front().get();
  }

  TreeItem NextSibling(TreeItem hItem) const {
    const CTreeNode& node = NodeOf(hItem);
    if (node.m_pParent == nullptr) return kTreeRoot;
    const auto& siblings = node.m_pParent->m_children;
    for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
      if (siblings[i].get() == &node) return siblings[i + 1].get();
    }
    return kTreeRoot;
  }

  TreeItem Parent(TreeItem hItem) const {
    const CTreeNode& node = NodeOf(hItem);
    return node.m_pParent == &m_root ? kTreeRoot : node.m_pParent;
  }

  // Whether `pAncestor` is above `pNode`.
  static bool IsBelow(const CTreeNode* pNode, const CTreeNode* pAncestor) {
    for (const CTreeNode* p = pNode->m_pParent; p != nullptr; p = p->m_pParent) {
      if (p == pAncestor) return true;
    }
    return false;
  }

 private:
  CTreeNode m_root;
};

}  // namespace platform
