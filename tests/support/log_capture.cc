// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/support/log_capture.h"

#include <cstdlib>
#include <mutex>

namespace vorn {
namespace test {

namespace {

// Shared by the capture object and Collect, which as a plain handler function has no object to
// reach. The mutex guards every field because messages may come from any thread.
struct CaptureState {
  std::mutex mutex;
  bool active = false;
  bool pass_through = false;
  std::vector<CapturedMessage> messages;
};

CaptureState& State() {
  // Created once and never destroyed, so a log call made during static destruction still finds it.
  static CaptureState* state = new CaptureState;
  return *state;
}

// Keeps the part after the last '/': "base/logging/x.cc" gives "x.cc", and a null file gives "".
std::string BaseName(const char* file) {
  std::string path = file ? file : "";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Collect(logging::LogSeverity severity, const char* file, int line,
             size_t message_start, const std::string& text) {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The whole formatted line goes into full_line. text gets the part from message_start, with one
  // trailing line feed removed, or empty text when message_start is past the end.
  CapturedMessage message{severity, BaseName(file), line, "", text};
  std::string body =
      message_start <= text.size() ? text.substr(message_start) : std::string();
  if (!body.empty() && body.back() == '\n') body.pop_back();
  message.text = body;
  state.messages.push_back(std::move(message));
  // Returning false when pass_through is set leaves the message to be written as usual.
  return !state.pass_through;
}

}  // namespace

ScopedLogCapture::ScopedLogCapture(bool pass_through) {
  CaptureState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // A second live capture would overwrite previous_ and lose the first handler, so nesting
    // aborts.
    if (state.active) abort();  // captures do not nest
    state.active = true;
    state.pass_through = pass_through;
    state.messages.clear();
  }
  // The handler is installed only after the state is ready.
  previous_ = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(&Collect);
}

ScopedLogCapture::~ScopedLogCapture() {
  // The old handler comes back before the state is cleared, so no message lands after the reset.
  logging::SetLogMessageHandler(previous_);
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.active = false;
  state.messages.clear();
}

// Returns a copy made under the lock, so Texts, Has and Count each read one snapshot while other
// threads keep logging.
std::vector<CapturedMessage> ScopedLogCapture::messages() const {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.messages;
}

std::string ScopedLogCapture::Texts() const {
  std::string texts;
  for (const CapturedMessage& message : messages()) {
    texts += message.text + "\n";
  }
  return texts;
}

bool ScopedLogCapture::Has(logging::LogSeverity severity,
                           const std::string& text) const {
  for (const CapturedMessage& message : messages()) {
    if (message.severity == severity && message.text == text) return true;
  }
  return false;
}

int ScopedLogCapture::Count(logging::LogSeverity severity,
                            const std::string& part) const {
  int count = 0;
  for (const CapturedMessage& message : messages()) {
    if (message.severity == severity &&
        message.text.find(part) != std::string::npos) {
      ++count;
    }
  }
  return count;
}

void ScopedLogCapture::Clear() {
  CaptureState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.messages.clear();
}

}  // namespace test
}  // namespace vorn
