// tests/outlook/scripted_tree.h: a tree control in memory that a test drives as the user would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/tree_model.h"
#include "platform/platform.h"

namespace testsupport {

// Behaves as the dialog's tree view does: siblings sorted by text (case-insensitively), the first
// programmatic expansion of an item notifies the handler, a change of selection notifies it
// before SelectItem returns.
class CScriptedTree final : public platform::CTreeControl {
 public:
  explicit CScriptedTree(platform::CFolderDialogHandler& handler) : m_handler(handler) {}

  platform::TreeItem InsertItem(platform::TreeItem hParent, const std::string& text, int nImage,
                                std::intptr_t nData) override {
    ++m_nInsertions;
    return m_model.Insert(hParent, text, nImage, nData);
  }
  void DeleteChildren(platform::TreeItem hParent) override {
    NodeOf(hParent).m_children.clear();
    ++m_nDeletions;
  }
  platform::TreeItem GetChildItem(platform::TreeItem hItem) const override {
    return m_model.FirstChild(hItem);
  }
  platform::TreeItem GetNextSiblingItem(platform::TreeItem hItem) const override {
    return m_model.NextSibling(hItem);
  }
  platform::TreeItem GetParentItem(platform::TreeItem hItem) const override {
    return m_model.Parent(hItem);
  }
  std::string GetItemText(platform::TreeItem hItem) const override {
    return NodeOf(hItem).m_strText;
  }
  std::intptr_t GetItemData(platform::TreeItem hItem) const override {
    return NodeOf(hItem).m_nData;
  }
  platform::TreeItem GetSelectedItem() const override { return m_pSelected; }
  void SelectItem(platform::TreeItem hItem) override {
    if (hItem == m_pSelected) return;
    m_pSelected = static_cast<platform::CTreeNode*>(hItem);
    m_handler.OnSelChanged(hItem);
  }
  void ExpandItem(platform::TreeItem hItem) override {
    platform::CTreeNode& n = NodeOf(hItem);
    if (n.m_children.empty() || n.m_bExpanded) return;
    if (!n.m_bExpandedOnce) {
      n.m_bExpandedOnce = true;
      m_handler.OnItemExpanding(hItem);
    }
    n.m_bExpanded = !n.m_children.empty();
  }

  // The user's actions: opening an item notifies every time, as a click on its button does.
  void UserExpand(platform::TreeItem hItem) {
    platform::CTreeNode& n = NodeOf(hItem);
    if (n.m_children.empty()) return;  // no button to click
    n.m_bExpandedOnce = true;
    m_handler.OnItemExpanding(hItem);
    n.m_bExpanded = !n.m_children.empty();
  }
  void UserSelect(platform::TreeItem hItem) { SelectItem(hItem); }
  bool UserDoubleClick(platform::TreeItem hItem) {
    SelectItem(hItem);
    return m_handler.OnOK();
  }

  // The item reached by texts from the top level ("R", "A", "B"); null when any is missing.
  platform::TreeItem Find(const std::vector<std::string>& path) const {
    const platform::CTreeNode* p = &m_model.Root();
    for (const std::string& s : path) {
      const platform::CTreeNode* pNext = nullptr;
      for (const auto& c : p->m_children) {
        if (c->m_strText == s) {
          pNext = c.get();
          break;
        }
      }
      if (pNext == nullptr) return platform::kTreeRoot;
      p = pNext;
    }
    return const_cast<platform::CTreeNode*>(p);
  }

  // One line per item: two spaces per level, the text, the image, "+" when expanded.
  std::string Dump() const {
    std::string out;
    DumpLevel(m_model.Root(), 0, out);
    return out;
  }

  platform::CTreeNode& NodeOf(platform::TreeItem hItem) { return m_model.NodeOf(hItem); }
  const platform::CTreeNode& NodeOf(platform::TreeItem hItem) const {
    return m_model.NodeOf(hItem);
  }

  int m_nInsertions = 0;
  int m_nDeletions = 0;

 private:
  static void DumpLevel(const platform::CTreeNode& n, int nDepth, std::string& out) {
    for (const auto& c : n.m_children) {
      out += std::string(static_cast<std::size_t>(2 * nDepth), ' ') + c->m_strText + " [" +
             std::to_string(c->m_nImage) + "]" + (c->m_bExpanded ? " +" : "") + "\n";
      DumpLevel(*c, nDepth + 1, out);
    }
  }

  platform::CFolderDialogHandler& m_handler;
  platform::CTreeModel m_model;
  platform::CTreeNode* m_pSelected = nullptr;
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
