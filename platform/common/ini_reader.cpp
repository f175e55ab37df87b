// platform/common/ini_reader.cpp: the lines of an ini text, on both platforms.
#include "platform/ini_reader.h"

#include "platform/ascii.h"

namespace platform {

bool CIniReader::Next(CIniLine& line) {
  // After the pair in "a=1\n" the position is 4, equal to the size: one last empty line is read
  // and skipped, leaving 5, which ends this call and later ones.
  while (m_nPos <= m_text.size()) {
    std::size_t nEnd = m_text.find('\n', m_nPos);
    if (nEnd == std::string_view::npos) nEnd = m_text.size();
    const std::string strText = ascii::Trim(m_text.substr(m_nPos, nEnd - m_nPos));
    m_nPos = nEnd + 1;
    // Counted before the skip, so blank and comment lines still take a number.
    ++m_nLine;
    if (strText.empty() || strText[0] == ';' || strText[0] == '#') continue;

    line.m_nLine = m_nLine;
    line.m_strName.clear();
    line.m_strValue.clear();
    if (strText[0] == '[') {
      // The last bracket ends the name: "[a]b] c" gives the name "a]b" and the value "c".
      const std::size_t nClose = strText.rfind(']');
      if (nClose != std::string::npos) {
        line.m_nKind = CIniLine::Kind::kSection;
        line.m_strName = ascii::Trim(std::string_view(strText).substr(1, nClose - 1));
        line.m_strValue = ascii::Trim(std::string_view(strText).substr(nClose + 1));
        return true;
      }
    } else if (const std::size_t nEquals = strText.find('='); nEquals != std::string::npos) {
      line.m_nKind = CIniLine::Kind::kPair;
      line.m_strName = ascii::Trim(std::string_view(strText).substr(0, nEquals));
      line.m_strValue = ascii::Trim(std::string_view(strText).substr(nEquals + 1));
      return true;
    }
    // A "[" line without "]" lands here even when it holds "=": "[a=1" is no pair.
    line.m_nKind = CIniLine::Kind::kMalformed;
    line.m_strValue = strText;
    return true;
  }
  return false;
}

}  // namespace platform
