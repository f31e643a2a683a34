// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "receiver/v2_unix_domain_client.h"

#include <utility>

#include "base/logging/logging.h"
#include "base/task/callback.h"
#include "base/task/location.h"
#include "base/task/single_thread_task_runner.h"
#include "net/net_errors.h"

namespace receiver {

V2UnixDomainClient::V2UnixDomainClient(const std::string& socket_path,
                                       Delegate* delegate)
    : name_(socket_path), delegate_(delegate) {
  // The delegate is called with no null test in OnConnect, OnClosed and OnMessage, so a null one
  // is refused here.
  CHECK(delegate_ != nullptr);
}

V2UnixDomainClient::~V2UnixDomainClient() {
  // Invalidating first turns a queued StartReading task or a pending connect completion into a
  // no-op before the sockets they would touch are destroyed.
  weak_factory_.InvalidateWeakPtrs();
  framed_socket_.reset();
  stream_socket_.reset();
}

void V2UnixDomainClient::Connect(const std::string& source_id) {
  // After a failed connect the stream socket is kept, so this test also makes every later Connect
  // on that client a no-op.
  if (stream_socket_ != nullptr || framed_socket_ != nullptr) return;
  source_id_ = source_id;
  stream_socket_ = std::make_unique<net::UnixDomainClientSocket>(
      name_, /*use_abstract_namespace=*/false);
  int result = stream_socket_->Connect(
      base::BindWeak(weak_factory_.GetWeakPtr(),
                     net::CompletionOnceCallback([this](int connect_result) {
                       OnConnect(connect_result);
                     })));
  // Any result other than ERR_IO_PENDING is already final, so OnConnect runs here, before Connect
  // returns.
  if (result != net::ERR_IO_PENDING) OnConnect(result);
}

void V2UnixDomainClient::OnConnect(int result) {
  if (result == net::OK) {
    // The uid is read while this client still holds the stream socket; the next step moves it into
    // the V2Socket.
    peer_uid_known_ = stream_socket_->GetPeerUid(&peer_uid_);
    framed_socket_ =
        std::make_unique<V2Socket>(this, "", "", std::move(stream_socket_));
    // Reading starts from a posted task, after OnConnectCompleted below has run. The number ties
    // the task to this socket: if connection 1 closes and connection 2 exists before the task
    // runs, the task for 1 sees 2 and does nothing.
    int connection = ++connections_made_;
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        base::Location("OnConnect", __FILE__, __LINE__),
        base::BindWeak(weak_factory_.GetWeakPtr(), [this, connection] {
          if (framed_socket_ != nullptr && connection == connections_made_) {
            framed_socket_->StartReading();
          }
        }));
    LOG(INFO) << "Successfully connected V2 unix client: name="
              << logging::EscapeForLog(name_);
  } else {
    LOG(ERROR) << "Connect error: " << net::ErrorToString(result);
  }
  delegate_->OnConnectCompleted(this, result);
}

void V2UnixDomainClient::SendMessage(const std::string& destination_id,
                                     const std::string& name_space,
                                     const std::string& payload) {
  // Before a connect or after OnClosed there is no socket, so the message is dropped.
  if (framed_socket_ == nullptr) return;
  framed_socket_->SendMessage(
      MakeTextMessage(source_id_, destination_id, name_space, payload));
}

bool V2UnixDomainClient::GetPeerUid(uid_t* uid) const {
  if (!peer_uid_known_) return false;
  *uid = peer_uid_;
  return true;
}

std::string V2UnixDomainClient::GetName() const {
  // Only log lines use the name (as the framed socket's id): escaped, since
  // the path may come from a file another program wrote.
  size_t slash = name_.rfind('/');
  return logging::EscapeForLog(
      slash == std::string::npos ? name_ : name_.substr(slash + 1));
}

void V2UnixDomainClient::OnClosed(FramedSocket* socket, CloseReason reason) {
  // Events from any socket other than the current V2Socket are ignored.
  if (socket != framed_socket_.get()) return;
  // The V2Socket is still on the stack of this call; it goes once the loop
  // is back at its top.
  base::ThreadTaskRunnerHandle::Get()->DeleteSoon(
      base::Location("OnClosed", __FILE__, __LINE__),
      std::move(framed_socket_));
  // framed_socket_ is already null here, so is_connected() is false inside the delegate's OnClosed
  // and a Connect made there starts afresh.
  delegate_->OnClosed(this, reason);
}

void V2UnixDomainClient::OnMessage(FramedSocket* socket,
                                   const VornMessage& message) {
  if (socket != framed_socket_.get()) return;
  delegate_->OnMessage(this, message.namespace_(), message.payload_text());
}

}  // namespace receiver
