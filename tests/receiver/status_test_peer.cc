// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/receiver/status_test_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/files/file_util.h"
#include "base/logging/eintr.h"

namespace vorn {
namespace test {

// Only the path is stored here. The descriptors stay at -1 until Start, so the destructor is
// correct even when Start was never called or failed.
StatusTestPeer::StatusTestPeer(const std::string& socket_path)
    : socket_path_(socket_path) {}

StatusTestPeer::~StatusTestPeer() {
  // The thread is joinable only once Start succeeded. The byte written to the stop pipe wakes the
  // poll in WaitReadable, which ends both ServeConnection and Serve so that join returns.
  if (thread_.joinable()) {
    char byte = 1;
    ssize_t ignored = ::write(stop_pipe_[1], &byte, 1);
    (void)ignored;
    thread_.join();
  }
  // The descriptors are closed only after the join, so the serving thread never polls a closed
  // descriptor. Any descriptor still at -1 is skipped.
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  ::unlink(socket_path_.c_str());
}

bool StatusTestPeer::Start() {
  // The stop pipe is made first, so whichever later step fails, the destructor still closes
  // whatever was opened.
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return false;
  struct sockaddr_un address;
  memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused, which keeps the zero from memset as the terminator.
  if (socket_path_.size() >= sizeof(address.sun_path)) return false;
  memcpy(address.sun_path, socket_path_.data(), socket_path_.size());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<struct sockaddr*>(&address),
             sizeof(address)) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    return false;
  }
  // The thread starts last, after listen_fd_ is listening. The handler must already be set,
  // because Serve reads it without the mutex.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Returns a copy made under the lock, because the serving thread may be appending at the same
// time.
std::vector<receiver::VornMessage> StatusTestPeer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

int StatusTestPeer::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

// BuildFrame's result and the body length it reports are ignored; only the framed bytes are
// returned.
std::string StatusTestPeer::Frame(const std::string& payload,
                                  const std::string& name_space) {
  std::string frame;
  size_t length = 0;
  receiver::BuildFrame(receiver::MakeTextMessage("receiver-0", "vorn-cli-0",
                                                 name_space, payload),
                       &frame, &length);
  return frame;
}

std::vector<PeerReply> StatusTestPeer::Answer(const std::string& text) {
  std::vector<PeerReply> replies(1);
  replies[0].bytes = Frame(text);
  return replies;
}

// Polls with no timeout. A ready stop pipe wins even when `fd` is readable too, so stopping is
// never delayed by pending data.
bool StatusTestPeer::WaitReadable(int fd) {
  struct pollfd fds[2] = {{stop_pipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
  int ready = base::RetryOnEintr([&] { return ::poll(fds, 2, -1); });
  return ready > 0 && fds[0].revents == 0;
}

// Connections are served one at a time. A second client waits in the listen backlog of 8 until the
// current connection ends.
void StatusTestPeer::Serve() {
  while (WaitReadable(listen_fd_)) {
    int fd = base::RetryOnEintr(
        [&] { return ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC); });
    // A failed accept ends the serving thread for good; later clients are never accepted.
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    ServeConnection(fd);
    ::close(fd);
  }
}

void StatusTestPeer::ServeConnection(int fd) {
  for (;;) {
    char header[receiver::kFrameHeaderSize];
    if (!WaitReadable(fd) ||
        !base::ReadFromFileDescriptor(fd, header, sizeof(header)))
      return;
    // The length is checked before the body is allocated, so a header outside the valid range
    // closes the connection instead of allocating its length.
    uint32_t length = receiver::DecodeFrameHeader(header);
    if (!receiver::IsValidFrameBodyLength(length)) return;
    std::string body(length, '\0');
    if (!base::ReadFromFileDescriptor(fd, &body[0], length)) return;
    receiver::VornMessage message;
    // Any short read or unparsable body ends the connection; messages already recorded stay in
    // received_.
    if (!receiver::ParseFrameBody(body.data(), length, &message)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(message);
    }
    // Without a handler, every frame is still recorded but nothing is written back.
    if (!handler_) continue;
    for (const PeerReply& reply : handler_(message)) {
      if (reply.delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
      }
      // A close reply ends the connection at once, and any replies after it in the list are
      // skipped.
      if (reply.close) return;
      if (!base::WriteFileDescriptor(fd, reply.bytes.data(),
                                     reply.bytes.size()))
        return;
    }
  }
}

}  // namespace test
}  // namespace vorn
