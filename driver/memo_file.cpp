// driver/memo_file.cpp: the memo spill file.
#include "driver/memo_file.h"

#include <cstring>
#include <new>

#include "platform/platform.h"

namespace zv {

namespace {
constexpr std::size_t kStreamBuffer = 256 * 1024;
}  // namespace

MemoFile::MemoFile() {
  std::string directory;
  // Where the system names no usable temporary directory, the file goes to the parent folder.
  if (!platform::GetTempDirectory(directory)) directory = "../";
  try {
    std::string path;
    m_pFile = platform::CreateTempFile(directory, "memo", path);
    if (m_pFile != nullptr) {
      m_strPath = std::move(path);
      // Texts are appended one record after another; a large buffer turns the many small writes
      // of a long read into few. Without it the stream keeps the library's default buffer.
      // (The C library sizes a buffer of its own making as it likes: the buffer is ours.)
      m_pBuffer.reset(new (std::nothrow) char[kStreamBuffer]);
      if (m_pBuffer != nullptr && std::setvbuf(m_pFile, m_pBuffer.get(), _IOFBF, kStreamBuffer) != 0)
        m_pBuffer.reset();
    }
  } catch (const std::bad_alloc&) {
    // Without a copy of the path the file could not be removed later: no file then.
    m_pFile = nullptr;
  }
}

MemoFile::~MemoFile() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  if (!m_strPath.empty()) platform::RemoveFile(m_strPath);
}

bool MemoFile::Write(const char* pText, std::uint32_t nLength, std::uint32_t& nWritten,
                     std::uint32_t& nPosition) {
  return WriteText(pText, nLength, nLength, nWritten, nPosition);
}

bool MemoFile::WriteExpandingTabs(const char* pText, std::uint32_t nLength,
                                  std::uint32_t nExpandedLength, std::uint32_t& nWritten,
                                  std::uint32_t& nPosition) {
  return WriteText(pText, nLength, nExpandedLength, nWritten, nPosition);
}

bool MemoFile::WriteTabsExpanded(const char* pText, std::size_t nLength,
                                 std::uint32_t& nExpandedLength, std::uint32_t& nWritten,
                                 std::uint32_t& nPosition) {
  std::size_t nExpanded = nLength;
  const char* const pEnd = pText + nLength;
  for (const char* p = pText;
       (p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(pEnd - p))));
       ++p)
    nExpanded += 7;  // each tab is eight spaces
  nExpandedLength = static_cast<std::uint32_t>(nExpanded);
  if (nExpanded == nLength)
    return Write(pText, static_cast<std::uint32_t>(nLength), nWritten, nPosition);
  return WriteExpandingTabs(pText, static_cast<std::uint32_t>(nLength), nExpandedLength, nWritten,
                            nPosition);
}

namespace {

// Writes the `nLength` bytes at `pText` with each tab as eight spaces; runs between tabs go to
// the stream whole. Answers whether every byte was written.
bool PutExpandingTabs(std::FILE* pFile, const char* pText, std::uint32_t nLength) {
  static const char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char* p = pText;
  const char* pEnd = pText + nLength;
  while (p < pEnd) {
    const auto* pTab =
        static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(pEnd - p)));
    const std::size_t nRun = static_cast<std::size_t>((pTab != nullptr ? pTab : pEnd) - p);
    if (nRun > 0 && std::fwrite(p, 1, nRun, pFile) != nRun) return false;
    if (pTab == nullptr) break;
    if (std::fwrite(kSpaces, 1, sizeof kSpaces, pFile) != sizeof kSpaces) return false;
    p = pTab + 1;
  }
  return true;
}

}  // namespace

bool MemoFile::WriteText(const char* pText, std::uint32_t nLength, std::uint32_t nExpandedLength,
                         std::uint32_t& nWritten, std::uint32_t& nPosition) {
  nPosition = m_nEnd;
  nWritten = 0;
  if (m_pFile == nullptr || nExpandedLength == 0) return false;
  if (nExpandedLength > UINT32_MAX - m_nEnd) return false;  // past what a reference can address
  // Texts go to the end of the last good text rather than to the end of the file, so that what a
  // failed write may have left behind is overwritten and every reference stays exact. After a
  // good write the stream already stands there: only a read or a failed write needs the seek
  // (the C library also asks for one between reading and writing).
  if (!m_bAtEnd) {
    if (std::fseek(m_pFile, static_cast<long>(m_nEnd), SEEK_SET) != 0) return false;
    m_bAtEnd = true;
  }
  if (platform::detail::ShouldFailOsCall()) {
    m_bAtEnd = false;
    return false;
  }
  const bool bWritten = nExpandedLength == nLength
                            ? std::fwrite(pText, 1, nLength, m_pFile) == nLength
                            : PutExpandingTabs(m_pFile, pText, nLength);
  if (!bWritten) {
    // A partial block is not part of the file: the next text starts where this one should have.
    std::clearerr(m_pFile);
    m_bAtEnd = false;
    return false;
  }
  nWritten = nExpandedLength;
  m_nEnd += nExpandedLength;
  return true;
}

bool MemoFile::Read(char* pBuffer, std::uint32_t nLength, std::uint32_t nPosition,
                    std::uint32_t& nRead) {
  nRead = 0;
  m_bAtEnd = false;
  if (m_pFile == nullptr) return false;
  if (std::fseek(m_pFile, static_cast<long>(nPosition), SEEK_SET) != 0) return false;
  if (std::fread(pBuffer, 1, nLength, m_pFile) != nLength) {
    std::clearerr(m_pFile);
    return false;
  }
  nRead = nLength;
  return true;
}

}  // namespace zv
