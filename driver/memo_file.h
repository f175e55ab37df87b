// driver/memo_file.h: MemoFile, the per-data-file spill file of memo texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zv {

// The memo texts of one data file, back to back without terminators, in a new temporary file
// whose name starts with "memo" (owner-only access). The file is removed when the object dies.
class MemoFile {
 public:
  // Creates the spill file. Never fails: when the file cannot be created, the object exists
  // without a stream and every Write and Read fails.
  MemoFile();
  // Closes the stream and removes the file from the disk.
  virtual ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Appends `nLength` bytes. `nPosition` is always the end position on entry; `nWritten` is the
  // number of bytes written (0 on failure). Fails on a length of 0, without a stream, or when
  // the block could not be written; a failed write leaves the end position unchanged.
  [[nodiscard]] virtual bool Write(const char* pText, std::uint32_t nLength,
                                   std::uint32_t& nWritten, std::uint32_t& nPosition);
  // Write of the text with every tab of it written as eight spaces, straight into the stream:
  // `nExpandedLength` is the text's length so expanded (what a memo reference gives), which is
  // also what a successful write counts in `nWritten`.
  [[nodiscard]] bool WriteExpandingTabs(const char* pText, std::uint32_t nLength,
                                        std::uint32_t nExpandedLength, std::uint32_t& nWritten,
                                        std::uint32_t& nPosition);
  // Appends the `nLength` bytes at `pText` with their tabs as eight spaces: WriteExpandingTabs
  // when there are tabs, Write as it stands when there are none. `nExpandedLength` is the
  // expanded length, which a memo reference gives even when the write fails.
  [[nodiscard]] bool WriteTabsExpanded(const char* pText, std::size_t nLength,
                                       std::uint32_t& nExpandedLength, std::uint32_t& nWritten,
                                       std::uint32_t& nPosition);
  // Reads exactly `nLength` bytes at `nPosition` into `pBuffer`; `nRead` is the number of bytes
  // read (0 on failure). Fails without a stream, when the seek fails or when the file ends first.
  [[nodiscard]] virtual bool Read(char* pBuffer, std::uint32_t nLength, std::uint32_t nPosition,
                                  std::uint32_t& nRead);

  // Whether `nLength` bytes at `nPosition` lie inside the texts written so far (false without a
  // stream). A reference the engine hands back is checked with this before anything is sized by
  // its length.
  bool Holds(std::uint32_t nPosition, std::uint32_t nLength) const noexcept {
    return m_pFile != nullptr && nPosition <= m_nEnd && nLength <= m_nEnd - nPosition;
  }

  // The spill file's path; empty when none was created.
  const std::string& GetPath() const noexcept { return m_strPath; }

 private:
  // Both writes: `nLength` bytes of text that make `nExpandedLength` bytes in the file.
  bool WriteText(const char* pText, std::uint32_t nLength, std::uint32_t nExpandedLength,
                 std::uint32_t& nWritten, std::uint32_t& nPosition);

  std::FILE* m_pFile = nullptr;  // the stream, opened read/write binary; null when none
  std::uint32_t m_nEnd = 0;      // position after the last successful write
  bool m_bAtEnd = false;         // the stream stands at m_nEnd, ready to write
  std::string m_strPath;         // the file's path
  std::unique_ptr<char[]> m_pBuffer;  // the stream's buffer (freed after the stream is closed)
};

}  // namespace zv
