// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "net/unix_domain_client_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "base/logging/logging.h"
#include "net/net_errors.h"
#include "net/unix_address.h"

namespace net {

// Client end of a Unix-domain stream socket: Connect builds the address with FillUnixAddress,
// creates a fresh SocketPosix, opens it for AF_UNIX and starts the connect, after which Read and
// Write forward to that SocketPosix. The second constructor adopts an already open socket instead.
// socket_ is the only mutable state, and Read, Write and GetPeerUid each check it before use.
UnixDomainClientSocket::UnixDomainClientSocket(const std::string& socket_path,
                                               bool use_abstract_namespace)
    : socket_path_(socket_path),
      use_abstract_namespace_(use_abstract_namespace) {}

// socket_path_ stays empty here, so a Connect on this object fails with ERR_ADDRESS_INVALID before
// socket_ is touched.
UnixDomainClientSocket::UnixDomainClientSocket(
    std::unique_ptr<SocketPosix> socket)
    : use_abstract_namespace_(false), socket_(std::move(socket)) {
  CHECK(socket_ != nullptr && socket_->socket_fd() != -1);
}

UnixDomainClientSocket::~UnixDomainClientSocket() = default;

int UnixDomainClientSocket::Connect(CompletionOnceCallback callback) {
  UnixAddress address;
  // The address is checked before the socket is made, so a bad path keeps any earlier socket_ and
  // makes no system call.
  if (!FillUnixAddress(socket_path_, use_abstract_namespace_, &address)) {
    return ERR_ADDRESS_INVALID;
  }
  socket_ = std::make_unique<SocketPosix>();
  int rv = socket_->Open(AF_UNIX);
  if (rv != OK) return rv;
  return socket_->Connect(address, std::move(callback));
}

int UnixDomainClientSocket::Read(char* buf, int buf_len,
                                 CompletionOnceCallback callback) {
  if (!socket_ || socket_->socket_fd() == -1) return ERR_SOCKET_NOT_CONNECTED;
  return socket_->Read(buf, buf_len, std::move(callback));
}

int UnixDomainClientSocket::Write(const char* buf, int buf_len,
                                  CompletionOnceCallback callback) {
  if (!socket_ || socket_->socket_fd() == -1) return ERR_SOCKET_NOT_CONNECTED;
  return socket_->Write(buf, buf_len, std::move(callback));
}

bool UnixDomainClientSocket::GetPeerUid(uid_t* uid) const {
  if (socket_ == nullptr) {
    errno = ENOTCONN;
    return false;
  }
  struct ucred credentials = {};
  socklen_t size = sizeof(credentials);
  if (getsockopt(socket_->socket_fd(), SOL_SOCKET, SO_PEERCRED, &credentials,
                 &size) != 0) {
    return false;
  }
  *uid = credentials.uid;
  return true;
}

}  // namespace net
