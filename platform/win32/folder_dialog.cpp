// platform/win32/folder_dialog.cpp: Win32 only. The folder dialog: OK, Cancel and a TreeView.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32.h"

#include <commctrl.h>

namespace platform {
namespace {

constexpr int kTreeId = 1001;
// The dialog resource: the tree (kTreeId) above OK and Cancel.
constexpr WORD kDialogResource = 129;
// The item images: icons for mail, appointment, contact, task, journal and note (in the order
// of Outlook's DefaultItemType numbers 0 to 5), then the store bitmap (image 6).
constexpr WORD kItemTypeIcons[] = {2, 3, 4, 7, 5, 6};
constexpr WORD kStoreBitmap = 137;
constexpr int kImageSize = 16;

// ---------------------------------------------------------------------------------------------
// The dialog template
// ---------------------------------------------------------------------------------------------

// Builds the dialog in memory: a 186 x 167 dialog-unit box with the tree view above OK and
// Cancel. Used only when the module carries no dialog resource 129.
class CDialogTemplate {
 public:
  explicit CDialogTemplate(const std::string& caption) {
    DWORD nStyle = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Dword(nStyle);
    Dword(0);   // extended style
    Word(3);    // number of controls
    Word(0);    // x
    Word(0);    // y
    Word(186);  // cx
    Word(167);  // cy
    Word(0);    // no menu
    Word(0);    // the standard dialog class
    Text(caption);
    Word(8);  // font size
    Text("MS Shell Dlg");

    Control(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                TVS_LINESATROOT | TVS_SHOWSELALWAYS,
            7, 7, 172, 132, kTreeId, WC_TREEVIEWA, "");
    Control(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 75, 146, 50, 14, IDOK, nullptr,
            "OK");
    Control(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 129, 146, 50, 14, IDCANCEL, nullptr,
            "Cancel");
  }

  LPCDLGTEMPLATEA Get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()); }

 private:
  void Word(WORD n) { m_words.push_back(n); }
  void Dword(DWORD n) {
    Word(LOWORD(n));
    Word(HIWORD(n));
  }
  // Templates hold UTF-16 text even for the ANSI dialog functions.
  void Text(const std::string& text) {
    int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) {
      Word(0);
      return;
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    for (wchar_t c : wide) Word(static_cast<WORD>(c));
  }
  void Align() {
    if (m_words.size() % 2 != 0) Word(0);  // every control starts on a DWORD boundary
  }
  // `className` null: a button (the predefined class atom 0x0080).
  void Control(DWORD nStyle, short x, short y, short cx, short cy, int nId, const char* className,
               const char* title) {
    Align();
    Dword(nStyle);
    Dword(0);  // extended style
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(static_cast<WORD>(nId));
    if (className == nullptr) {
      Word(0xFFFF);
      Word(0x0080);
    } else {
      Text(className);
    }
    Text(title);
    Word(0);  // no creation data
  }

  std::vector<WORD> m_words;
};

// ---------------------------------------------------------------------------------------------
// The tree view behind CTreeControl
// ---------------------------------------------------------------------------------------------

class CWin32Tree final : public CTreeControl {
 public:
  explicit CWin32Tree(HWND hTree) : m_hTree(hTree) {}

  TreeItem InsertItem(TreeItem hParent, const std::string& text, int nImage,
                      std::intptr_t nData) override {
    TVINSERTSTRUCTA insert;
    std::memset(&insert, 0, sizeof insert);
    insert.hParent = hParent == kTreeRoot ? TVI_ROOT : static_cast<HTREEITEM>(hParent);
    insert.hInsertAfter = TVI_SORT;  // the control keeps siblings sorted by text
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE;
    insert.item.state = 0;
    insert.item.stateMask = TVIS_BOLD | TVIS_EXPANDED;  // neither bold nor expanded
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nImage;
    insert.item.lParam = static_cast<LPARAM>(nData);
    HTREEITEM hItem = reinterpret_cast<HTREEITEM>(
        ::SendMessageA(m_hTree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    return hItem;
  }

  void DeleteChildren(TreeItem hParent) override {
    HTREEITEM hChild;
    while ((hChild = static_cast<HTREEITEM>(GetChildItem(hParent))) != nullptr) {
      ::SendMessageA(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hChild));
    }
  }

  TreeItem GetChildItem(TreeItem hItem) const override {
    if (hItem == kTreeRoot) return Next(TVGN_ROOT, nullptr);
    return Next(TVGN_CHILD, hItem);
  }
  TreeItem GetNextSiblingItem(TreeItem hItem) const override { return Next(TVGN_NEXT, hItem); }
  TreeItem GetParentItem(TreeItem hItem) const override { return Next(TVGN_PARENT, hItem); }
  TreeItem GetSelectedItem() const override { return Next(TVGN_CARET, nullptr); }

  std::string GetItemText(TreeItem hItem) const override {
    char szText[1024] = "";
    TVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TVIF_TEXT;
    item.hItem = static_cast<HTREEITEM>(hItem);
    item.pszText = szText;
    item.cchTextMax = sizeof szText;
    if (!::SendMessageA(m_hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return "";
    return item.pszText != nullptr ? std::string(item.pszText) : std::string();
  }

  std::intptr_t GetItemData(TreeItem hItem) const override {
    TVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TVIF_PARAM;
    item.hItem = static_cast<HTREEITEM>(hItem);
    if (!::SendMessageA(m_hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return -1;
    return static_cast<std::intptr_t>(item.lParam);
  }

  // TVN_SELCHANGED reaches the dialog (and its handler) before the message returns.
  void SelectItem(TreeItem hItem) override {
    ::SendMessageA(m_hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
  }

  // The first expansion of an item sends TVN_ITEMEXPANDING, which fills its children.
  void ExpandItem(TreeItem hItem) override {
    ::SendMessageA(m_hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hItem));
  }

 private:
  TreeItem Next(UINT nCode, TreeItem hItem) const {
    return reinterpret_cast<TreeItem>(
        ::SendMessageA(m_hTree, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }

  HWND m_hTree;
};

// ---------------------------------------------------------------------------------------------
// The dialog procedure
// ---------------------------------------------------------------------------------------------

struct CDialogContext {
  const std::string* m_pCaption;
  CFolderDialogHandler* m_pHandler;
  std::unique_ptr<CWin32Tree> m_pTree;  // made when the dialog's controls exist
  HIMAGELIST m_hImages;                 // the tree's images; the tree does not destroy them
};

// The item images from the module's resources, 16 x 16. An image that cannot be
// loaded is left out, and so are those after it (the numbers would shift); null when none loads.
HIMAGELIST LoadItemImages() noexcept {
  HINSTANCE hModule = static_cast<HINSTANCE>(GetOwnModule());
  // With a mask, so that the icons' transparent pixels show the tree's background; without one
  // they come out black.
  HIMAGELIST hImages = ::ImageList_Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK,
                                          static_cast<int>(std::size(kItemTypeIcons)), 0);
  if (hImages == nullptr) return nullptr;
  bool bComplete = true;
  for (WORD nIcon : kItemTypeIcons) {
    HICON hIcon = static_cast<HICON>(::LoadImageA(hModule, MAKEINTRESOURCEA(nIcon), IMAGE_ICON,
                                                  kImageSize, kImageSize, LR_DEFAULTCOLOR));
    bComplete = hIcon != nullptr && ::ImageList_AddIcon(hImages, hIcon) >= 0;
    if (hIcon != nullptr) ::DestroyIcon(hIcon);
    if (!bComplete) break;
  }
  if (bComplete) {
    HBITMAP hBitmap = static_cast<HBITMAP>(::LoadImageA(hModule, MAKEINTRESOURCEA(kStoreBitmap),
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (hBitmap != nullptr) {
      ::ImageList_Add(hImages, hBitmap, nullptr);
      ::DeleteObject(hBitmap);
    }
  }
  if (::ImageList_GetImageCount(hImages) == 0) {
    ::ImageList_Destroy(hImages);
    return nullptr;
  }
  return hImages;
}

// A native dialog cannot carry an exception through its message loop.
template <typename F>
void Guarded(F&& call) noexcept {
  try {
    call();
  } catch (...) {
  }
}

void Confirm(HWND hDialog, CDialogContext& context) {
  bool bClose = false;
  Guarded([&] { bClose = context.m_pHandler->OnOK(); });
  if (bClose) ::EndDialog(hDialog, IDOK);
}

INT_PTR CALLBACK FolderDialogProc(HWND hDialog, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  CDialogContext* pContext =
      reinterpret_cast<CDialogContext*>(::GetWindowLongPtrA(hDialog, DWLP_USER));
  switch (nMessage) {
    case WM_INITDIALOG: {
      pContext = reinterpret_cast<CDialogContext*>(lParam);
      ::SetWindowLongPtrA(hDialog, DWLP_USER, reinterpret_cast<LONG_PTR>(pContext));
      ::SetWindowTextA(hDialog, pContext->m_pCaption->c_str());
      HWND hTree = ::GetDlgItem(hDialog, kTreeId);
      pContext->m_hImages = LoadItemImages();
      if (pContext->m_hImages != nullptr) {
        ::SendMessageA(hTree, TVM_SETIMAGELIST, TVSIL_NORMAL,
                       reinterpret_cast<LPARAM>(pContext->m_hImages));
      }
      pContext->m_pTree = std::make_unique<CWin32Tree>(hTree);
      Guarded([&] { (void)pContext->m_pHandler->OnInitDialog(*pContext->m_pTree); });
      return TRUE;
    }
    case WM_NOTIFY: {
      if (pContext == nullptr || pContext->m_pTree == nullptr) break;
      const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
      if (pHeader->idFrom != static_cast<UINT_PTR>(kTreeId)) break;
      // The tree may notify in either character set; only the item handles are read, and they
      // sit at the same place in both forms.
      const NMTREEVIEWA* pView = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      switch (pHeader->code) {
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW:
          Guarded([&] { pContext->m_pHandler->OnSelChanged(pView->itemNew.hItem); });
          break;
        case TVN_ITEMEXPANDINGA:
        case TVN_ITEMEXPANDINGW:
          if ((pView->action & TVE_EXPAND) != 0) {
            Guarded([&] { pContext->m_pHandler->OnItemExpanding(pView->itemNew.hItem); });
          }
          break;
        case NM_DBLCLK:
          Confirm(hDialog, *pContext);
          break;
        default:
          return FALSE;
      }
      ::SetWindowLongPtrA(hDialog, DWLP_MSGRESULT, 0);  // expansion goes on
      return TRUE;
    }
    case WM_COMMAND:
      if (pContext == nullptr) break;
      if (LOWORD(wParam) == IDOK) {
        Confirm(hDialog, *pContext);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        Guarded([&] { pContext->m_pHandler->OnCancel(); });
        ::EndDialog(hDialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (pContext != nullptr && pContext->m_hImages != nullptr) {
        ::SendMessageA(::GetDlgItem(hDialog, kTreeId), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        ::ImageList_Destroy(pContext->m_hImages);
        pContext->m_hImages = nullptr;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

DialogResult detail::RunSystemFolderDialog(const std::string& caption,
                                           CFolderDialogHandler& handler) noexcept {
  try {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_TREEVIEW_CLASSES;
    ::InitCommonControlsEx(&controls);

    HINSTANCE hModule = static_cast<HINSTANCE>(GetOwnModule());
    CDialogContext context{&caption, &handler, nullptr, nullptr};
    INT_PTR nResult = 0;
    if (::FindResourceA(hModule, MAKEINTRESOURCEA(kDialogResource), RT_DIALOG) != nullptr) {
      nResult = ::DialogBoxParamA(hModule, MAKEINTRESOURCEA(kDialogResource), nullptr,
                                  FolderDialogProc, reinterpret_cast<LPARAM>(&context));
    } else {
      CDialogTemplate dialogTemplate(caption);
      nResult = ::DialogBoxIndirectParamA(hModule, dialogTemplate.Get(), nullptr, FolderDialogProc,
                                          reinterpret_cast<LPARAM>(&context));
    }
    return nResult == IDOK ? DialogResult::kOk : DialogResult::kCancel;
  } catch (...) {
    return DialogResult::kCancel;
  }
}

}  // namespace platform
