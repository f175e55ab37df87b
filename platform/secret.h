// platform/secret.h: CSecretString, a text (a password) that leaves no copy of itself in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A secret text that wipes every buffer it gives back: when it grows, the memory it leaves, and
// at its end, its own. Its buffer is on the heap from the start (a short text held inside a
// string object would be copied, not moved, wherever the object went), and it can be neither
// copied nor moved, so the text lives in one place only. Get() hands the text to functions
// that read it; they must not keep a copy of their own.
class CSecretString {
 public:
  CSecretString();
  explicit CSecretString(std::string_view text) : CSecretString() { Assign(text); }
  ~CSecretString();
  CSecretString(const CSecretString&) = delete;
  CSecretString& operator=(const CSecretString&) = delete;

  const std::string& Get() const noexcept { return m_strText; }
  bool IsEmpty() const noexcept { return m_strText.empty(); }
  std::size_t Size() const noexcept { return m_strText.size(); }

  // Replaces the text with `text` (which should itself be wiped by its owner).
  void Assign(std::string_view text);
  // Appends one byte, so that a secret read byte by byte never leaves a copy behind.
  void Append(char c);
  // Makes room for `nBytes` in all without a later move.
  void Reserve(std::size_t nBytes);
  // Wipes the text and leaves it empty; the buffer stays.
  void Clear() noexcept;

 private:
  // Moves the text into a buffer of at least `nBytes`, wiping the one it leaves.
  void Grow(std::size_t nBytes);

  std::string m_strText;
};

}  // namespace platform
