// tests/outlook/scripted_tree.h: a tree control in memory that a test drives as the user would.
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

// Behaves as the dialog's tree view does: siblings sorted by text (case-insensitively), the first
// programmatic expansion of an item notifies the handler, a change of selection notifies it
// before SelectItem returns.
class CScriptedTree final : public platform::CTreeControl {
 public:
  struct Node {
    std::string strText;
    int nImage = 0;
    std::intptr_t nData = 0;
    Node* pParent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool bExpanded = false;
    bool bExpandedOnce = false;
  };

  explicit CScriptedTree(platform::CFolderDialogHandler& handler) : m_handler(handler) {}

  platform::TreeItem InsertItem(platform::TreeItem hParent, const std::string& text, int nImage,
                                std::intptr_t nData) override {
    Node& parent = NodeOf(hParent);
    auto node = std::make_unique<Node>();
    node->strText = text;
    node->nImage = nImage;
    node->nData = nData;
    node->pParent = &parent;
    auto it = std::find_if(parent.children.begin(), parent.children.end(),
                           [&](const std::unique_ptr<Node>& p) { return Less(text, p->strText); });
    Node* pNew = node.get();
    parent.children.insert(it, std::move(node));
    ++m_nInsertions;
    return pNew;
  }
  void DeleteChildren(platform::TreeItem hParent) override {
    NodeOf(hParent).children.clear();
    ++m_nDeletions;
  }
  platform::TreeItem GetChildItem(platform::TreeItem hItem) const override {
    const Node& n = NodeOf(hItem);
    return n.children.empty() ? platform::kTreeRoot : n.children.front().get();
  }
  platform::TreeItem GetNextSiblingItem(platform::TreeItem hItem) const override {
    const Node& n = NodeOf(hItem);
    if (n.pParent == nullptr) return platform::kTreeRoot;
    const auto& s = n.pParent->children;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i].get() == &n) return s[i + 1].get();
    }
    return platform::kTreeRoot;
  }
  platform::TreeItem GetParentItem(platform::TreeItem hItem) const override {
    const Node& n = NodeOf(hItem);
    return n.pParent == &m_root ? platform::kTreeRoot : n.pParent;
  }
  std::string GetItemText(platform::TreeItem hItem) const override { return NodeOf(hItem).strText; }
  std::intptr_t GetItemData(platform::TreeItem hItem) const override { return NodeOf(hItem).nData; }
  platform::TreeItem GetSelectedItem() const override { return m_pSelected; }
  void SelectItem(platform::TreeItem hItem) override {
    if (hItem == m_pSelected) return;
    m_pSelected = static_cast<Node*>(hItem);
    m_handler.OnSelChanged(hItem);
  }
  void ExpandItem(platform::TreeItem hItem) override {
    Node& n = NodeOf(hItem);
    if (n.children.empty() || n.bExpanded) return;
    if (!n.bExpandedOnce) {
      n.bExpandedOnce = true;
      m_handler.OnItemExpanding(hItem);
    }
    n.bExpanded = !n.children.empty();
  }

  // The user's actions: opening an item notifies every time, as a click on its button does.
  void UserExpand(platform::TreeItem hItem) {
    Node& n = NodeOf(hItem);
    if (n.children.empty()) return;  // no button to click
    n.bExpandedOnce = true;
    m_handler.OnItemExpanding(hItem);
    n.bExpanded = !n.children.empty();
  }
  void UserSelect(platform::TreeItem hItem) { SelectItem(hItem); }
  bool UserDoubleClick(platform::TreeItem hItem) {
    SelectItem(hItem);
    return m_handler.OnOK();
  }

  // The item reached by texts from the top level ("R", "A", "B"); null when any is missing.
  platform::TreeItem Find(const std::vector<std::string>& path) const {
    const Node* p = &m_root;
    for (const std::string& s : path) {
      const Node* pNext = nullptr;
      for (const auto& c : p->children) {
        if (c->strText == s) {
          pNext = c.get();
          break;
        }
      }
      if (pNext == nullptr) return platform::kTreeRoot;
      p = pNext;
    }
    return const_cast<Node*>(p);
  }

  // One line per item: two spaces per level, the text, the image, "+" when expanded.
  std::string Dump() const {
    std::string out;
    DumpLevel(m_root, 0, out);
    return out;
  }

  Node& NodeOf(platform::TreeItem hItem) {
    return hItem == platform::kTreeRoot ? m_root : *static_cast<Node*>(hItem);
  }
  const Node& NodeOf(platform::TreeItem hItem) const {
    return hItem == platform::kTreeRoot ? m_root : *static_cast<const Node*>(hItem);
  }

  int m_nInsertions = 0;
  int m_nDeletions = 0;

 private:
  static bool Less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  }
  static void DumpLevel(const Node& n, int nDepth, std::string& out) {
    for (const auto& c : n.children) {
      out += std::string(static_cast<std::size_t>(2 * nDepth), ' ') + c->strText + " [" +
             std::to_string(c->nImage) + "]" + (c->bExpanded ? " +" : "") + "\n";
      DumpLevel(*c, nDepth + 1, out);
    }
  }

  platform::CFolderDialogHandler& m_handler;
  Node m_root;
  Node* m_pSelected = nullptr;
};

// Installs a runner for the folder dialog for the lifetime of the object: it makes a scripted
// tree, lets the handler initialise it, then plays `script` and returns what the script says.
class CScriptedDialog {
 public:
  using Script =
      std::function<platform::DialogResult(CScriptedTree&, platform::CFolderDialogHandler&)>;
  explicit CScriptedDialog(Script script) : m_script(std::move(script)) {
    platform::SetFolderDialogRunner(
        [this](const std::string& caption, platform::CFolderDialogHandler& handler) {
          m_strCaption = caption;
          ++m_nRuns;
          CScriptedTree tree(handler);
          m_bInitResult = handler.OnInitDialog(tree);
          platform::DialogResult result = m_script(tree, handler);
          m_strFinalTree = tree.Dump();
          return result;
        });
  }
  ~CScriptedDialog() { platform::SetFolderDialogRunner({}); }
  CScriptedDialog(const CScriptedDialog&) = delete;
  CScriptedDialog& operator=(const CScriptedDialog&) = delete;

  std::string m_strCaption;
  std::string m_strFinalTree;
  bool m_bInitResult = false;
  int m_nRuns = 0;

 private:
  Script m_script;
};

}  // namespace testsupport
