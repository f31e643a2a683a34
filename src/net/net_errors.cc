// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "net/net_errors.h"

#include <cerrno>
#include <cstring>

#include "base/logging/logging.h"

namespace net {

// Scans kErrorNames in order and returns the first matching name. Anything not in the table falls
// through, including positive byte counts: -14 gives "ERR_UNKNOWN(-14)" and 5 gives
// "ERR_UNKNOWN(5)".
std::string ErrorToString(int error) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.code == error) return entry.name;
  }
  return "ERR_UNKNOWN(" + std::to_string(error) + ")";
}

// Several errno values collapse into one NetError, so the original errno cannot be recovered from
// the result. Only the default case logs.
Error MapSystemError(int os_error) {
  switch (os_error) {
    case 0:
      return OK;
    case EPERM:
    case EACCES:
    case EISDIR:
    case ETXTBSY:
    case EROFS:
      return ERR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERR_FILE_NOT_FOUND;
    case E2BIG:
    case EFAULT:
    case ENODEV:
    case EINVAL:
      return ERR_INVALID_ARGUMENT;
    case EBADF:
      return ERR_INVALID_HANDLE;
    // The guard is needed because on systems where EWOULDBLOCK equals EAGAIN, a second case label
    // with the same value would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return ERR_IO_PENDING;
    case ENOMEM:
      return ERR_OUT_OF_MEMORY;
    case EBUSY:
    case ENFILE:
    case EMFILE:
    case EDEADLK:
    case ENOLCK:
    case EUSERS:
      return ERR_INSUFFICIENT_RESOURCES;
    case EEXIST:
      return ERR_FILE_EXISTS;
    case EFBIG:
      return ERR_FILE_TOO_BIG;
    case ENOSPC:
    case EDQUOT:
      return ERR_FILE_NO_SPACE;
    case EPIPE:
    case ENETRESET:
    case ECONNRESET:
      return ERR_CONNECTION_RESET;
    case ENAMETOOLONG:
      return ERR_FILE_PATH_TOO_LONG;
    case ENOSYS:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
      return ERR_NOT_IMPLEMENTED;
    case EMSGSIZE:
      return ERR_MSG_TOO_BIG;
    case EAFNOSUPPORT:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return ERR_ADDRESS_UNREACHABLE;
    case EADDRINUSE:
      return ERR_ADDRESS_IN_USE;
    case EADDRNOTAVAIL:
      return ERR_ADDRESS_INVALID;
    case ENETDOWN:
      return ERR_INTERNET_DISCONNECTED;
    case ECONNABORTED:
      return ERR_CONNECTION_ABORTED;
    case ENOBUFS:
      return ERR_NO_BUFFER_SPACE;
    case EISCONN:
      return ERR_SOCKET_IS_CONNECTED;
    case ENOTCONN:
      return ERR_SOCKET_NOT_CONNECTED;
    case ETIMEDOUT:
      return ERR_TIMED_OUT;
    case ECONNREFUSED:
      return ERR_CONNECTION_REFUSED;
    case ECANCELED:
      return ERR_ABORTED;
    default:
      // The log line holds both the system's text and the number, since ERR_FAILED alone hides
      // which errno it came from.
      LOG(WARNING) << "Unknown error " << std::strerror(os_error) << " ("
                   << os_error << ") mapped to net::ERR_FAILED";
      return ERR_FAILED;
  }
}

// Connect-specific cases are decided first and take precedence over MapSystemError's mapping of
// the same numbers; for example, EACCES gives ERR_NETWORK_ACCESS_DENIED here rather than
// ERR_ACCESS_DENIED.
Error MapConnectError(int os_error) {
  switch (os_error) {
    case EINPROGRESS:
      return ERR_IO_PENDING;
    case ETIMEDOUT:
      return ERR_CONNECTION_TIMED_OUT;
    case EACCES:
      return ERR_NETWORK_ACCESS_DENIED;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      // The listener's backlog is full: nothing is in progress.
      return ERR_INSUFFICIENT_RESOURCES;
    default: {
      // An unlisted errno still produces MapSystemError's WARNING before ERR_FAILED is turned into
      // ERR_CONNECTION_FAILED. A value of 0, as read from SO_ERROR, passes through as OK.
      Error error = MapSystemError(os_error);
      return error == ERR_FAILED ? ERR_CONNECTION_FAILED : error;
    }
  }
}

}  // namespace net
