// platform/platform.h: the few operating-system services the core needs, in the core's own terms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Wait cursor
// ---------------------------------------------------------------------------------------------

// An opaque previous cursor, handed back to RestoreCursor.
using CursorToken = void*;

// Shows the system wait cursor and returns the cursor that was showing before.
CursorToken ShowWaitCursor() noexcept;
// Puts back a cursor that ShowWaitCursor returned.
void RestoreCursor(CursorToken previous) noexcept;

// How often the two calls above ran since the process started (both platforms count them, so
// tests can check that every way out of an export restores the cursor).
struct CCursorCounts {
  long m_nShown;
  long m_nRestored;
};
CCursorCounts GetCursorCounts() noexcept;

// Shows the wait cursor for the lifetime of the object.
class CScopedWaitCursor {
 public:
  CScopedWaitCursor() noexcept : m_previous(ShowWaitCursor()) {}
  ~CScopedWaitCursor() { RestoreCursor(m_previous); }
  CScopedWaitCursor(const CScopedWaitCursor&) = delete;
  CScopedWaitCursor& operator=(const CScopedWaitCursor&) = delete;

 private:
  CursorToken m_previous;
};

// ---------------------------------------------------------------------------------------------
// Message box
// ---------------------------------------------------------------------------------------------

// Shows a modal message with an OK button (POSIX: one line "CAPTION: text" on stderr). Texts are
// narrow text in the ANSI code page. When a sink is installed, the message goes to it instead.
void ShowMessageBox(const std::string& caption, const std::string& text) noexcept;

using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;
// Installs (or, with an empty function, removes) the sink that receives every message box.
void SetMessageSink(MessageSink sink);

// ---------------------------------------------------------------------------------------------
// Temporary files
// ---------------------------------------------------------------------------------------------

// The system's temporary directory, ending in the path separator. False when the system cannot
// name one that fits in 260 characters.
[[nodiscard]] bool GetTempDirectory(std::string& directory);

// What went wrong in a file operation: the kind in the core's terms, with the system's own code
// and text kept for the message.
struct CFileError {
  enum class Kind { kNone, kNotFound, kAccessDenied, kDiskFull, kTooLarge, kOther };
  Kind m_nKind = Kind::kNone;
  long m_nNative = 0;     // errno (POSIX) or GetLastError() (Win32)
  std::string m_strText;  // the system's description of m_nNative, without a final period
};

// A new temporary file that only this process reaches and that leaves nothing on the disk once it
// is closed, even when the process is killed (POSIX: removed from its folder as soon as it is
// open; Win32: opened delete-on-close and marked temporary). Read and written at 64-bit offsets.
class CScratchFile {
 public:
  CScratchFile() noexcept = default;
  // Closes the file (which takes it off the disk).
  ~CScratchFile();
  CScratchFile(const CScratchFile&) = delete;
  CScratchFile& operator=(const CScratchFile&) = delete;

  // Creates the file in `directory` with a name that starts with `prefix`, readable and writable
  // by the owner only. False with `error` set when it cannot be made; the object stays closed.
  [[nodiscard]] bool Create(const std::string& directory, const char* prefix, CFileError& error);
  bool IsOpen() const noexcept { return m_hFile != -1; }
  // The name the file was made under (on POSIX no longer in its folder); empty when closed.
  const std::string& GetName() const noexcept { return m_strName; }

  // Writes the `nLength` bytes at `pData` at byte `nOffset`, growing the file as needed. A write
  // that would take the file past the process's file-size limit is refused (kTooLarge) before
  // anything is written, so the system never signals the process for it. False with `error` set
  // when not every byte was written.
  [[nodiscard]] bool Write(std::uint64_t nOffset, const void* pData, std::size_t nLength,
                           CFileError& error);
  // Reads exactly `nLength` bytes at `nOffset` into `pBuffer`; false with `error` set when the
  // read fails or the file ends first.
  [[nodiscard]] bool Read(std::uint64_t nOffset, void* pBuffer, std::size_t nLength,
                          CFileError& error);
  // Sets disk space aside for the bytes from `nOffset` to `nOffset + nLength`, so that writing
  // them later does not fail for want of space; the file-size limit is checked as Write checks
  // it. False with `error` set when the space cannot be had.
  [[nodiscard]] bool Reserve(std::uint64_t nOffset, std::uint64_t nLength, CFileError& error);
  // Closes the file; harmless when it is closed.
  void Close() noexcept;

 private:
  std::intptr_t m_hFile = -1;  // the descriptor (POSIX) or the HANDLE (Win32); -1 when closed
  std::string m_strName;
};

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------

// The folder part of `strPath`: what stands before its last separator ("/"; on Win32 "\" too),
// which is kept only where it is the root ("/"; on Win32 "\" and "C:\" as well). Empty when the
// path has no separator: each caller says what the folder of a bare file name is.
std::string DirectoryOf(const std::string& strPath);
// The folder part of `strPath` with the separator that ends it: the prefix a file name of that
// folder is appended to. Empty when the path has no separator.
std::string DirectoryPrefixOf(const std::string& strPath);

// ---------------------------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------------------------

// An opaque loaded module (a shared object or a DLL).
using ModuleHandle = void*;

// Loads a module by absolute path (POSIX refuses a relative one). Null on failure; never shows
// a system error dialog.
ModuleHandle LoadModule(const std::string& path) noexcept;
// The address of an exported symbol, or null.
void* GetModuleSymbol(ModuleHandle module, const char* name) noexcept;
// The address of an exported function, or null when the module exports no such name or the name
// is not code (a data export under a function's name would crash the caller).
void* GetModuleFunction(ModuleHandle module, const char* name) noexcept;
// Unloads a module that LoadModule returned.
void FreeModule(ModuleHandle module) noexcept;
// The module that holds the driver's own code (its handle is never freed).
ModuleHandle GetOwnModule() noexcept;
// The full path of the module that holds the driver's own code; empty when it cannot be found.
std::string GetOwnModulePath();

// ---------------------------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------------------------

// The system's ANSI code page, which code page 0 stands for (POSIX: from the locale's codeset,
// 65001 for UTF-8, 1252 when the locale names none; Win32: GetACP).
unsigned GetAnsiCodePage() noexcept;

// While a hold lives on a thread, GetAnsiCodePage answers there with the code page it found
// when the outermost hold on that thread was made. A read converts several texts a record and
// on POSIX each answer walks the environment; the environment does not change in the middle of
// a call into the driver, so a hold spans one such call. Holds nest; other threads are not held.
class CAnsiCodePageHold {
 public:
  CAnsiCodePageHold() noexcept;
  ~CAnsiCodePageHold();
  CAnsiCodePageHold(const CAnsiCodePageHold&) = delete;
  CAnsiCodePageHold& operator=(const CAnsiCodePageHold&) = delete;
};

// Converts UTF-16 text into code page `nCodePage` (0: the ANSI code page). A character the code
// page cannot represent becomes the platform's replacement character; the result is never cut
// inside a character. False (and `out` empty) when the code page is not supported or the
// conversion fails.
[[nodiscard]] bool ConvertFromUtf16(unsigned nCodePage, const std::u16string& text,
                                    std::string& out);
// Converts text in code page `nCodePage` (0: the ANSI code page) into UTF-16; invalid input
// becomes replacement characters. False (and `out` empty) when the code page is not supported.
// No copy of the text is left anywhere but in `out` (the text may be a password).
[[nodiscard]] bool ConvertToUtf16(unsigned nCodePage, const std::string& text, std::u16string& out);

// Whether `c` is the first byte of a two-byte character in code page `nCodePage` (0: the ANSI
// code page). In the double-byte code pages the second byte of a character may be an ASCII sign
// such as "@", so a search for the sign must step over it; single-byte code pages and UTF-8 have
// no lead bytes (UTF-8's continuation bytes are never ASCII). Win32 asks the system; POSIX knows
// the double-byte ANSI code pages 932, 936, 949, 950 and 1361.
bool IsLeadByte(unsigned nCodePage, unsigned char c) noexcept;

// ---------------------------------------------------------------------------------------------
// Text comparison
// ---------------------------------------------------------------------------------------------

// Compares two texts as the system's comparison that ignores case does (Win32: lstrcmpiA, which
// orders by the user's locale and reads the texts in its code page; both arguments after the
// texts go unused there). Its word sort: the case of every letter is ignored; an accented
// letter sorts with its base letter and after it on a tie; signs come before digits and digits
// before letters; hyphens, dashes and apostrophes are ignored except to break a tie, and a soft
// hyphen is ignored altogether. POSIX gives the same answers through ICU's collator for the
// locale of `pszLanguage` (a language code such as "de"; empty or unknown: English), reading the
// texts in code page `nCodePage` (0: the ANSI code page; item texts come in the ANSI code page,
// so where that is UTF-8 a text that is well-formed UTF-8 is read as such). Negative, 0 or
// positive. Throws CException when no collator can be had (ICU without its data).
int CompareTextIgnoringCase(const char* pszLeft, const char* pszRight, unsigned nCodePage,
                            const char* pszLanguage);

// The positions of `texts` in the order CompareTextIgnoringCase gives them, texts that compare
// equal (or both null, which comes first) in the order given: what a stable sort with it gives,
// each text read once rather than at every comparison. Throws as CompareTextIgnoringCase does.
std::vector<std::size_t> OrderTextsIgnoringCase(const std::vector<const char*>& texts,
                                                unsigned nCodePage, const char* pszLanguage);

// ---------------------------------------------------------------------------------------------
// Secrets
// ---------------------------------------------------------------------------------------------

// Overwrites the `nSize` bytes at `pData` with zeros in a way the compiler cannot leave out, for a
// secret (a password) whose memory is about to be given back.
void WipeMemory(void* pData, std::size_t nSize) noexcept;

// ---------------------------------------------------------------------------------------------
// Profile string
// ---------------------------------------------------------------------------------------------

// The value of `key` in `section` of the user's profile (Win32: GetProfileStringA; POSIX: the ini
// file named by $ZEDOVOVA_WININI, else $XDG_CONFIG_HOME/zedovova/win.ini, else
// ~/.config/zedovova/win.ini), or `defaultValue` when there is none.
std::string GetProfileString(const char* section, const char* key, const char* defaultValue);

// ---------------------------------------------------------------------------------------------
// Folder tree dialog
// ---------------------------------------------------------------------------------------------

// An opaque item of a tree control; kTreeRoot (null) stands for the invisible root above the
// top-level items, and for "no item" where an item is returned.
using TreeItem = void*;
constexpr TreeItem kTreeRoot = nullptr;

// The tree control of the folder dialog. Items carry a text, an image number and a data value;
// siblings are kept sorted by text. The control belongs to the dialog and lives until it closes.
class CTreeControl {
 public:
  // Inserts an item under `hParent` at its sorted place among the siblings (equal texts keep
  // their insertion order); returns the new item, never kTreeRoot.
  virtual TreeItem InsertItem(TreeItem hParent, const std::string& text, int nImage,
                              std::intptr_t nData) = 0;
  // Deletes every child of `hParent` (and their subtrees); the item itself stays.
  virtual void DeleteChildren(TreeItem hParent) = 0;
  // The first child of `hItem` (kTreeRoot: the first top-level item), or kTreeRoot for none.
  virtual TreeItem GetChildItem(TreeItem hItem) const = 0;
  // The next sibling in sorted order, or kTreeRoot after the last one.
  virtual TreeItem GetNextSiblingItem(TreeItem hItem) const = 0;
  // The parent item, or kTreeRoot for a top-level item.
  virtual TreeItem GetParentItem(TreeItem hItem) const = 0;
  virtual std::string GetItemText(TreeItem hItem) const = 0;
  virtual std::intptr_t GetItemData(TreeItem hItem) const = 0;
  // The selected item, or kTreeRoot when none is.
  virtual TreeItem GetSelectedItem() const = 0;
  // Selects `hItem` and makes it visible; when the selection changes the dialog's handler hears
  // OnSelChanged before this returns. kTreeRoot clears the selection.
  virtual void SelectItem(TreeItem hItem) = 0;
  // Shows the children of `hItem`. The first time an item with children is expanded the handler
  // hears OnItemExpanding before the children are shown.
  virtual void ExpandItem(TreeItem hItem) = 0;

 protected:
  virtual ~CTreeControl() = default;
};

// How a modal dialog ended.
enum class DialogResult { kOk = 1, kCancel = 2 };

// The callbacks through which a folder dialog's controller sees its dialog. Exceptions must not
// leave them: the platform catches what escapes, since a native dialog cannot carry them.
class CFolderDialogHandler {
 public:
  // The dialog is up and `tree` is its empty tree control. False when the dialog cannot show
  // anything (it stays open; Cancel remains).
  virtual bool OnInitDialog(CTreeControl& tree) = 0;
  // `hItem` is about to show its children (the user opened it, or ExpandItem did).
  virtual void OnItemExpanding(TreeItem hItem) = 0;
  // The selection moved to `hNew` (kTreeRoot when it was cleared).
  virtual void OnSelChanged(TreeItem hNew) = 0;
  // OK was pressed or an item was double-clicked (chosen); true closes the dialog with kOk.
  virtual bool OnOK() = 0;
  // The dialog is being cancelled.
  virtual void OnCancel() = 0;

 protected:
  virtual ~CFolderDialogHandler() = default;
};

// Runs the modal folder dialog titled `caption` with a tree control whose events go to `handler`
// (Win32: a dialog with OK, Cancel and a TreeView; POSIX: a full-screen picker on the controlling
// terminal, arrow keys to move and open, Enter to open or choose, Esc to cancel), or through the
// runner installed with SetFolderDialogRunner. Without a terminal (POSIX) or when the dialog
// cannot be created, returns kCancel without calling the handler.
DialogResult RunFolderDialog(const std::string& caption, CFolderDialogHandler& handler) noexcept;

// Something that runs a folder dialog in the system's place: it calls the handler's events with a
// tree control of its own and says how the dialog ended.
using FolderDialogRunner =
    std::function<DialogResult(const std::string& caption, CFolderDialogHandler& handler)>;
// Installs (or, with an empty function, removes) the runner that RunFolderDialog uses instead of
// the system dialog; tests script the dialog with it.
void SetFolderDialogRunner(FolderDialogRunner runner);

namespace detail {
// The system's own folder dialog (Win32 dialog or terminal picker), behind RunFolderDialog.
DialogResult RunSystemFolderDialog(const std::string& caption,
                                   CFolderDialogHandler& handler) noexcept;
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Fault injection for the fallible OS calls
// ---------------------------------------------------------------------------------------------

// Makes the nth fallible OS call from now on fail (1 = the next one) as the OS would report it;
// 0 turns injection off. Counted calls: temp-file creation, file writes and space reservations,
// module loads, code-page conversions.
void SetOsCallFailure(long nth) noexcept;
// Number of fallible OS calls made since the process started.
long CountOsCalls() noexcept;

namespace detail {
// True when the fallible OS call about to be made must fail (consumes one count).
bool ShouldFailOsCall() noexcept;
}  // namespace detail

}  // namespace platform
