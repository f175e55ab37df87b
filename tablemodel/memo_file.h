// tablemodel/memo_file.h: MemoFile, the per-data-file spill file of memo texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "abi/records.h"
#include "platform/platform.h"

namespace tablemodel {

// The memo texts of one data file, back to back without terminators, in a new temporary scratch
// file (owner-only access, gone from the disk as soon as it is open and whenever the process
// ends). Texts are appended through a buffer of the object's own; disk space is set aside before
// a text is taken, so that a full disk or the file-size limit fails the write of the text that
// meets it, never a later one. Positions in the file are 64-bit; a memo reference holds 32 bits.
class MemoFile {
 public:
  // The buffer that gathers texts before they go to the file.
  static constexpr std::size_t kDefaultBufferSize = 256 * 1024;

  // Creates the spill file. When it cannot be created the object exists without a file: IsOpen
  // is false, GetError says why, and every Append and Read fails. Throws std::bad_alloc when the
  // buffer cannot be allocated.
  explicit MemoFile(std::size_t nBufferSize = kDefaultBufferSize);
  // Closes the file, which takes it off the disk.
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  bool IsOpen() const noexcept { return m_file.IsOpen(); }
  // Why the file could not be created, or why the last write failed (empty when nothing failed):
  // a sentence naming the cause, for the engine's error buffer.
  const std::string& GetError() const noexcept { return m_strError; }

  // Appends the `nLength` bytes at `pText`, each tab as eight spaces, and fills `reference` with
  // the memo magic, the text's position and its length so expanded: even when the append fails,
  // then with the end position, which the failure leaves as it was. Fails on an empty text,
  // without a file, when the end lies past what a memo reference can address, or when the text
  // cannot be stored (GetError then says why).
  [[nodiscard]] bool Append(const char* pText, std::size_t nLength, zv::MemoReference& reference);
  // Reads exactly `nLength` bytes at `nPosition` into `pBuffer`; `nRead` is the number of bytes
  // read (0 on failure). Fails without a file, when the bytes lie past the texts written so far
  // or when the file cannot be read.
  [[nodiscard]] bool Read(char* pBuffer, std::uint32_t nLength, std::uint32_t nPosition,
                          std::uint32_t& nRead);

  // Whether `nLength` bytes at `nPosition` lie inside the texts written so far (false without a
  // file). A reference the engine hands back is checked with this before anything is sized by
  // its length.
  bool Holds(std::uint32_t nPosition, std::uint32_t nLength) const noexcept {
    return IsOpen() && std::uint64_t{nPosition} + nLength <= m_nEnd;
  }

#if defined(ZEDOVOVA_TEST_HOOKS)
  // Test builds: every memo file made from now on starts its texts at `nPosition` instead of 0
  // (the bytes before read as zeros and take no disk space), so that the positions near 2 GiB
  // and 4 GiB are reached without writing gigabytes.
  static void SetFirstPosition(std::uint64_t nPosition) noexcept;
#endif

 private:
  friend class CMemoFileTestPeer;

  // Puts `nLength` bytes of text, its tabs as eight spaces, into the buffer.
  bool PutExpanded(const char* pText, std::size_t nLength);
  // Copies `nLength` bytes into the buffer, sending full buffers to the file.
  bool Put(const char* pData, std::size_t nLength);
  // Sends the buffer to the file. On failure the buffer keeps its bytes, so that the texts in it
  // still read back and the next flush tries them again.
  bool Flush();
  // Sets space aside for the file to reach `nEnd`; false (GetError says why) when there is none.
  bool ReserveUpTo(std::uint64_t nEnd);
  bool Fail(const std::string& strWhat, const platform::CFileError& error);

  platform::CScratchFile m_file;
  std::uint64_t m_nEnd = 0;          // position after the last text written
  std::uint64_t m_nReserved = 0;     // the file has space set aside up to here
  std::uint64_t m_nBufferStart = 0;  // file position of the buffer's first byte
  std::size_t m_nBuffered = 0;       // bytes in the buffer
  std::size_t m_nBufferSize;         // the buffer's capacity
  std::unique_ptr<char[]> m_pBuffer;
  std::string m_strError;
};

}  // namespace tablemodel
