// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "net/socket_posix.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/logging/eintr.h"
#include "base/logging/logging.h"
#include "base/task/location.h"
#include "base/task/single_thread_task_executor.h"
#include "net/net_errors.h"

namespace net {

namespace {

// The error to report after a failed descriptor watch. libevent does not
// always leave errno set; a watch failure must never read as success or as
// a pending operation, which nothing would complete.
int WatchFailureError(int os_error, bool connecting) {
  // A watch failure must never report OK or ERR_IO_PENDING. If errno was left at 0 (Watch clears
  // it), MapSystemError(0) gives OK, which is reported as ERR_FAILED. A leftover EINPROGRESS while
  // connecting likewise gives ERR_FAILED instead of ERR_IO_PENDING.
  int rv = connecting ? MapConnectError(os_error) : MapSystemError(os_error);
  return (rv == OK || rv == ERR_IO_PENDING) ? ERR_FAILED : rv;
}

bool Watch(int fd, base::MessagePumpLibevent::Mode mode,
           base::MessagePumpLibevent::FdWatchController* controller,
           base::MessagePumpLibevent::FdWatcher* watcher) {
  // errno is cleared so that a stale value from an earlier call is not taken as the reason for
  // this watch's failure. The watch is persistent: it keeps firing until
  // StopWatchingFileDescriptor.
  errno = 0;
  return base::CurrentIOThread::Get().WatchFileDescriptor(
      fd, /*persistent=*/true, mode, controller, watcher);
}

}  // namespace

SocketPosix::SocketPosix()
    : read_socket_watcher_(FROM_HERE), write_socket_watcher_(FROM_HERE) {}

SocketPosix::~SocketPosix() { Close(); }

int SocketPosix::Open(int address_family) {
  CHECK(socket_fd_ == -1);
  int fd = base::RetryOnEintr(
      [&] { return ::socket(address_family, SOCK_STREAM, 0); });
  if (fd < 0) {
    // errno is saved before logging, because the logging call may overwrite it.
    int os_error = errno;
    PLOG(ERROR) << "CreatePlatformSocket() failed";
    return MapSystemError(os_error);
  }
  // Reusing AdoptConnectedSocket gives the new descriptor the same non-blocking setup and the same
  // close-on-failure rule.
  return AdoptConnectedSocket(fd);
}

int SocketPosix::AdoptConnectedSocket(int socket_fd) {
  CHECK(socket_fd_ == -1);
  // The current flags are read first so that O_NONBLOCK is added without clearing the others. If
  // F_GETFL fails, the || skips the F_SETFL call.
  int flags = base::RetryOnEintr([&] { return ::fcntl(socket_fd, F_GETFL); });
  if (flags == -1 || base::RetryOnEintr([&] {
                       return ::fcntl(socket_fd, F_SETFL, flags | O_NONBLOCK);
                     }) == -1) {
    // errno is read before close(), which may change it.
    int os_error = errno;
    ::close(socket_fd);
    return MapSystemError(os_error);
  }
  socket_fd_ = socket_fd;
  return OK;
}

int SocketPosix::Connect(const UnixAddress& address,
                         CompletionOnceCallback callback) {
  CHECK(socket_fd_ != -1);
  CHECK(!waiting_connect_);
  peer_address_ = address;
  int rv = base::RetryOnEintr([&] {
    return ::connect(socket_fd_, peer_address_.sockaddr(),
                     peer_address_.length);
  });
  // When connect() succeeds at once, no watch is set and `callback` is destroyed without ever
  // running.
  if (rv == 0) return OK;
  int os_error = errno;
  rv = MapConnectError(os_error);
  if (rv != ERR_IO_PENDING) return rv;

  // A non-blocking connect signals its completion by making the descriptor writable.
  if (!Watch(socket_fd_, base::MessagePumpLibevent::WATCH_WRITE,
             &write_socket_watcher_, this)) {
    int watch_error = errno;
    PLOG(ERROR) << "WatchFileDescriptor failed on connect";
    return WatchFailureError(watch_error, /*connecting=*/true);
  }
  // A connect may have failed already; SO_ERROR says so. 0 means it is
  // still in progress (or done), which writability will tell.
  rv = PendingConnectResult();
  // When SO_ERROR already holds an error, the watch is stopped and the error is returned
  // synchronously, so no later writability event can reach a socket that has no pending connect.
  if (rv != OK && rv != ERR_IO_PENDING) {
    write_socket_watcher_.StopWatchingFileDescriptor();
    return rv;
  }
  // The callback and the flag are stored only after the watch succeeded; on every failure path the
  // pending-write state stays all null.
  write_callback_ = std::move(callback);
  waiting_connect_ = true;
  return ERR_IO_PENDING;
}

int SocketPosix::PendingConnectResult() const {
  int os_error = 0;
  socklen_t length = sizeof(os_error);
  if (::getsockopt(socket_fd_, SOL_SOCKET, SO_ERROR, &os_error, &length) < 0) {
    os_error = errno;
  }
  return MapConnectError(os_error);
}

void SocketPosix::ConnectCompleted() {
  int rv = PendingConnectResult();
  // ERR_IO_PENDING here means SO_ERROR read EINPROGRESS. The persistent watch stays in place, so
  // the next writability event checks again.
  if (rv == ERR_IO_PENDING) return;
  write_socket_watcher_.StopWatchingFileDescriptor();
  // The flag is cleared before the callback runs, so the callback may start a Read or Write, both
  // of which CHECK that no connect is pending.
  waiting_connect_ = false;
  std::move(write_callback_).Run(rv);
}

int SocketPosix::Read(char* buf, int buf_len, CompletionOnceCallback callback) {
  CHECK(socket_fd_ != -1);
  CHECK(!waiting_connect_);
  CHECK(read_callback_.is_null());
  // A zero-length read would return 0, which callers could not tell apart from the end of the
  // stream.
  CHECK(buf_len > 0);
  int rv = DoRead(buf, buf_len);
  if (rv != ERR_IO_PENDING) return rv;
  if (!Watch(socket_fd_, base::MessagePumpLibevent::WATCH_READ,
             &read_socket_watcher_, this)) {
    int watch_error = errno;
    PLOG(ERROR) << "WatchFileDescriptor failed on read";
    return WatchFailureError(watch_error, /*connecting=*/false);
  }
  // The buffer is recorded only after the watch succeeded, which keeps the pending-read fields all
  // set or all null.
  read_buf_ = buf;
  read_buf_len_ = buf_len;
  read_callback_ = std::move(callback);
  return ERR_IO_PENDING;
}

int SocketPosix::DoRead(char* buf, int buf_len) {
  ssize_t rv = base::RetryOnEintr(
      [&] { return ::read(socket_fd_, buf, static_cast<size_t>(buf_len)); });
  // EAGAIN maps to ERR_IO_PENDING, which is what makes Read and Write start watching. The cast
  // cannot overflow, since the count is at most buf_len.
  return rv >= 0 ? static_cast<int>(rv) : MapSystemError(errno);
}

int SocketPosix::Write(const char* buf, int buf_len,
                       CompletionOnceCallback callback) {
  CHECK(socket_fd_ != -1);
  CHECK(!waiting_connect_);
  CHECK(write_callback_.is_null());
  CHECK(buf_len > 0);
  int rv = DoWrite(buf, buf_len);
  if (rv != ERR_IO_PENDING) return rv;
  if (!Watch(socket_fd_, base::MessagePumpLibevent::WATCH_WRITE,
             &write_socket_watcher_, this)) {
    int watch_error = errno;
    PLOG(ERROR) << "WatchFileDescriptor failed on write";
    return WatchFailureError(watch_error, /*connecting=*/false);
  }
  write_buf_ = buf;
  write_buf_len_ = buf_len;
  write_callback_ = std::move(callback);
  return ERR_IO_PENDING;
}

int SocketPosix::DoWrite(const char* buf, int buf_len) {
  ssize_t rv = base::RetryOnEintr([&] {
    // send() is used instead of write() because only send() accepts MSG_NOSIGNAL.
    return ::send(socket_fd_, buf, static_cast<size_t>(buf_len), MSG_NOSIGNAL);
  });
  return rv >= 0 ? static_cast<int>(rv) : MapSystemError(errno);
}

void SocketPosix::OnFileCanReadWithoutBlocking(int fd) {
  // The watch is persistent, so readiness with no read pending is ignored.
  if (read_callback_.is_null()) return;
  int rv = DoRead(read_buf_, read_buf_len_);
  // Readiness can vanish before the read: on EAGAIN the watch keeps waiting and the callback stays
  // pending.
  if (rv == ERR_IO_PENDING) return;
  read_socket_watcher_.StopWatchingFileDescriptor();
  read_buf_ = nullptr;
  read_buf_len_ = 0;
  // Last: the callback may destroy this socket.
  std::move(read_callback_).Run(rv);
}

void SocketPosix::OnFileCanWriteWithoutBlocking(int fd) {
  if (write_callback_.is_null()) return;
  // While connecting, writability reports the connect's outcome rather than room for data.
  if (waiting_connect_) {
    ConnectCompleted();
    return;
  }
  int rv = DoWrite(write_buf_, write_buf_len_);
  if (rv == ERR_IO_PENDING) return;
  write_socket_watcher_.StopWatchingFileDescriptor();
  write_buf_ = nullptr;
  write_buf_len_ = 0;
  // Last: the callback may destroy this socket.
  std::move(write_callback_).Run(rv);
}

void SocketPosix::Close() {
  // Both watches are stopped before close(), so the loop is not left watching a descriptor number
  // that may be reused.
  read_socket_watcher_.StopWatchingFileDescriptor();
  write_socket_watcher_.StopWatchingFileDescriptor();
  read_buf_ = nullptr;
  read_buf_len_ = 0;
  read_callback_.Reset();
  write_buf_ = nullptr;
  write_buf_len_ = 0;
  write_callback_.Reset();
  waiting_connect_ = false;
  // The state reset above runs even when already closed, so repeated Close calls are harmless.
  if (socket_fd_ == -1) return;
  // Not retried: on Linux the descriptor is released even when close()
  // reports EINTR, and a second close() could hit a descriptor that another
  // part of the program opened meanwhile.
  if (::close(socket_fd_) < 0 && errno != EINTR) {
    PLOG(ERROR) << "close() failed";
  }
  socket_fd_ = -1;
}

}  // namespace net
