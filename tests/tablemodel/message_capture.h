// tests/tablemodel/message_capture.h: records the message boxes a test causes.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// Installs a message sink for its lifetime; every message box lands in m_texts (its caption in
// m_captions).
class CMessageCapture {
 public:
  CMessageCapture() {
    platform::SetMessageSink([this](const std::string& caption, const std::string& text) {
      m_captions.push_back(caption);
      m_texts.push_back(text);
    });
  }
  ~CMessageCapture() { platform::SetMessageSink({}); }
  CMessageCapture(const CMessageCapture&) = delete;
  CMessageCapture& operator=(const CMessageCapture&) = delete;

  std::vector<std::string> m_captions;
  std::vector<std::string> m_texts;
};

}  // namespace fake
