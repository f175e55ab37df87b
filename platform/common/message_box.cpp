// platform/common/message_box.cpp: the message sink shared by both message-box implementations.
#include <mutex>

#include "platform/detail.h"
#include "platform/platform.h"

namespace platform {
namespace {
std::mutex g_sinkLock;
MessageSink g_sink;
}  // namespace

void SetMessageSink(MessageSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkLock);
  g_sink = std::move(sink);
}

void ShowMessageBox(const std::string& caption, const std::string& text) noexcept {
  try {
    MessageSink sink;
    {
      std::lock_guard<std::mutex> lock(g_sinkLock);
      sink = g_sink;
    }
    if (sink) {
      sink(caption, text);
      return;
    }
  } catch (...) {
    return;  // a failing sink must not take the read down with it
  }
  detail::ShowSystemMessageBox(caption, text);
}
}  // namespace platform
