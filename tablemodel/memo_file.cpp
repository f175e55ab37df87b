// tablemodel/memo_file.cpp: the memo spill file.
#include "tablemodel/memo_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tablemodel {

namespace {

// Space is set aside this far ahead of the texts, so that a long read asks the system for it
// once a megabyte rather than once a text.
constexpr std::uint64_t kReserveStep = 1024 * 1024;

// The last position a memo reference can hold.
constexpr std::uint64_t kLastReferencePosition = UINT32_MAX;

#if defined(ZEDOVOVA_TEST_HOOKS)
std::atomic<std::uint64_t> g_nFirstPosition{0};
#endif

}  // namespace

#if defined(ZEDOVOVA_TEST_HOOKS)
void MemoFile::SetFirstPosition(std::uint64_t nPosition) noexcept { g_nFirstPosition = nPosition; }
#endif

MemoFile::MemoFile(std::size_t nBufferSize)
    : m_nBufferSize(nBufferSize > 0 ? nBufferSize : 1), m_pBuffer(new char[m_nBufferSize]) {
  std::string directory;
  // Where the system names no usable temporary directory, the file goes to the parent folder.
  if (!platform::GetTempDirectory(directory)) directory = "../";
  platform::CFileError error;
  if (!m_file.Create(directory, "memo", error)) {
    m_strError = "The memo file cannot be created in '" + directory + "': " + error.m_strText + ".";
    return;
  }
#if defined(ZEDOVOVA_TEST_HOOKS)
  m_nEnd = g_nFirstPosition.load();
#endif
  m_nReserved = m_nEnd;
  m_nBufferStart = m_nEnd;
}

MemoFile::~MemoFile() = default;

bool MemoFile::Append(const char* pText, std::size_t nLength, zv::MemoReference& reference) {
  std::size_t nExpanded = nLength;
  const char* const pEnd = pText + nLength;
  for (const char* p = pText;
       (p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(pEnd - p))));
       ++p)
    nExpanded += 7;  // each tab is eight spaces
  reference.nMagic = zv::kMemoReferenceMagic;
  reference.nLength = static_cast<std::uint32_t>(nExpanded);
  reference.nPosition = static_cast<std::uint32_t>(m_nEnd);
  if (!IsOpen() || nExpanded == 0) return false;
  if (m_nEnd > kLastReferencePosition) {
    m_strError =
        "The memo file holds 4 GiB of texts: a memo reference cannot point to a text past them.";
    return false;
  }
  if (!ReserveUpTo(m_nEnd + nExpanded)) return false;
  if (!(nExpanded == nLength ? Put(pText, nLength) : PutExpanded(pText, nLength))) {
    // What of this text went in is dropped: the next text starts where this one should have.
    if (m_nEnd >= m_nBufferStart) {
      m_nBuffered = static_cast<std::size_t>(m_nEnd - m_nBufferStart);
    } else {
      m_nBufferStart = m_nEnd;
      m_nBuffered = 0;
    }
    return false;
  }
  m_nEnd += nExpanded;
  return true;
}

bool MemoFile::PutExpanded(const char* pText, std::size_t nLength) {
  // Runs between tabs go in whole; each tab as eight spaces.
  static const char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char* p = pText;
  const char* const pEnd = pText + nLength;
  while (p < pEnd) {
    const auto* pTab =
        static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(pEnd - p)));
    if (!Put(p, static_cast<std::size_t>((pTab != nullptr ? pTab : pEnd) - p))) return false;
    if (pTab == nullptr) break;
    if (!Put(kSpaces, sizeof kSpaces)) return false;
    p = pTab + 1;
  }
  return true;
}

bool MemoFile::Put(const char* pData, std::size_t nLength) {
  while (nLength > 0) {
    if (m_nBuffered == m_nBufferSize && !Flush()) return false;
    const std::size_t n = std::min(nLength, m_nBufferSize - m_nBuffered);
    std::memcpy(m_pBuffer.get() + m_nBuffered, pData, n);
    m_nBuffered += n;
    pData += n;
    nLength -= n;
  }
  return true;
}

bool MemoFile::Flush() {
  if (m_nBuffered == 0) return true;
  platform::CFileError error;
  if (!m_file.Write(m_nBufferStart, m_pBuffer.get(), m_nBuffered, error))
    return Fail("cannot be written", error);
  m_nBufferStart += m_nBuffered;
  m_nBuffered = 0;
  return true;
}

bool MemoFile::ReserveUpTo(std::uint64_t nEnd) {
  if (nEnd <= m_nReserved) return true;
  platform::CFileError error;
  const std::uint64_t nAhead = std::max(nEnd, m_nReserved + kReserveStep);
  if (m_file.Reserve(m_nReserved, nAhead - m_nReserved, error)) {
    m_nReserved = nAhead;
    return true;
  }
  // Room for this text may still be there when a step ahead is not.
  if (nAhead > nEnd && m_file.Reserve(m_nReserved, nEnd - m_nReserved, error)) {
    m_nReserved = nEnd;
    return true;
  }
  return Fail("cannot grow", error);
}

bool MemoFile::Fail(const std::string& strWhat, const platform::CFileError& error) {
  m_strError = "The memo file " + strWhat + ": " + error.m_strText + ".";
  return false;
}

bool MemoFile::Read(char* pBuffer, std::uint32_t nLength, std::uint32_t nPosition,
                    std::uint32_t& nRead) {
  nRead = 0;
  if (!Holds(nPosition, nLength)) return false;
  const std::uint64_t nFrom = nPosition;
  const std::uint64_t nTo = nFrom + nLength;
  // What lies before the buffer comes from the file; the rest is still in the buffer.
  if (nFrom < m_nBufferStart) {
    platform::CFileError error;
    const std::uint64_t nFileTo = std::min(nTo, m_nBufferStart);
    if (!m_file.Read(nFrom, pBuffer, static_cast<std::size_t>(nFileTo - nFrom), error))
      return false;
  }
  if (nTo > m_nBufferStart) {
    const std::uint64_t nStart = std::max(nFrom, m_nBufferStart);
    std::memcpy(pBuffer + (nStart - nFrom), m_pBuffer.get() + (nStart - m_nBufferStart),
                static_cast<std::size_t>(nTo - nStart));
  }
  nRead = nLength;
  return true;
}

}  // namespace tablemodel
