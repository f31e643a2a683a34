// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/vorn_status_service.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "base/files/command_line.h"
#include "base/files/process.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging/logging.h"
#include "base/task/location.h"
#include "base/task/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "net/net_errors.h"
#include "vorn_package/package_utils.h"
#include "vorn_package/usage.h"

namespace vorn {

namespace {

// "CONNECT" is both the handshake's "type" and the pending type that OnConnectCompleted looks for
// when deciding whether a connect result ends the current blocking call.
constexpr char kConnectType[] = "CONNECT";
// How often the status command looks for the receiver's socket path and
// tries to connect, until its deadline.
constexpr base::TimeDelta kStatusPollInterval =
    base::TimeDelta::FromMilliseconds(50);

// The pretty-printed text of `value`, as the answers are logged.
std::string PrettyJson(const base::JsonValue& value) {
  std::string text;
  // Binary values are omitted, so only the JSON-representable part of an answer is logged.
  base::WriteJson(value,
                  base::OPTIONS_PRETTY_PRINT | base::OPTIONS_OMIT_BINARY_VALUES,
                  &text);
  return text;
}

// The dictionary {"type": type} every query starts from; SendRequest then adds "requestId", and
// GetAppConfig adds "appId" first.
base::JsonValue RequestOfType(const char* type) {
  base::JsonValue request(base::JsonValue::Type::DICTIONARY);
  request.SetKey("type", base::JsonValue(type));
  return request;
}

}  // namespace

// The time-out is read each time a timer is posted, so set_request_timeout takes effect from the
// next blocking call.
VornStatusService::VornStatusService(base::TimeDelta request_timeout)
    : request_timeout_(request_timeout) {
  // Id 0 is never handed out: the first Connect takes 1.
  TakeRequestId();
}

// Invalidating first turns a queued task, handshake or time-out into a no-op, because the event
// loop outlives the service.
VornStatusService::~VornStatusService() {
  weak_factory_.InvalidateWeakPtrs();
  pending_.reset();
  client_.reset();
}

// Returns the current id, then advances it. The constructor discards 0, so Connect attempts take
// 1, 2, and so on, and each SendRequest takes the next. Each Connect attempt uses up an id even
// though the handshake text carries none.
int32_t VornStatusService::TakeRequestId() { return next_request_id_++; }

bool VornStatusService::Connect(const std::string& socket_path) {
  // The old client goes before the new one is made, so at most one exists; delegate callbacks from
  // any client other than client_ are ignored.
  client_.reset();
  client_ = std::make_unique<receiver::V2UnixDomainClient>(socket_path, this);
  int32_t request_id = TakeRequestId();
  // Blocks until OnConnectCompleted posts the quit or the time-out fires. The result is the
  // pending call's received flag: true only for net::OK from a peer that passed IsTrustedPeer.
  bool connected = RunBlockingTask(
      kConnectType, request_id,
      [this] {
        // client_ can be null here if OnClosed ran first and moved it to DeleteSoon.
        if (client_ == nullptr) {
          // Nothing quits the loop now; the call ends by its time-out.
          LOG(WARNING) << "Socket was closed before connecting";
          return;
        }
        client_->Connect(kStatusSourceId);
      },
      nullptr);
  // Dropping a failed client keeps IsConnected false, and the next attempt starts from a fresh
  // client.
  if (!connected) client_.reset();
  return connected;
}

void VornStatusService::TrustPeers(std::vector<uid_t> uids) {
  // Replaces any earlier list. An empty vector still counts as a list and refuses every receiver,
  // unlike never calling this.
  trusted_peers_ = std::move(uids);
}

bool VornStatusService::IsTrustedPeer(
    const receiver::V2UnixDomainClient& client) {
  // With no list, no uid is asked for and every peer is accepted.
  if (!trusted_peers_) return true;
  uid_t uid = 0;
  // A uid that cannot be read is refused just like one that is not in the list.
  if (!client.GetPeerUid(&uid)) {
    LOG(ERROR) << "Refusing the receiver: cannot tell whom it runs as: "
               << logging::EscapeForLog(client.name());
  } else if (std::find(trusted_peers_->begin(), trusted_peers_->end(), uid) ==
             trusted_peers_->end()) {
    LOG(ERROR) << "Refusing the receiver: it runs as uid " << uid
               << ", neither root, this user nor the socket-path file's "
                  "owner: "
               << logging::EscapeForLog(client.name());
  } else {
    return true;
  }
  // Never cleared, so once any attempt was refused, ConnectToReceiver stops retrying.
  peer_refused_ = true;
  return false;
}

bool VornStatusService::IsConnected() const {
  // client_ is null after OnClosed or a failed Connect, so is_connected is consulted only when a
  // client exists.
  return client_ != nullptr && client_->is_connected();
}

bool VornStatusService::SendMessage(const std::string& destination_id,
                                    const std::string& name_space,
                                    const std::string& text) {
  if (!IsConnected()) {
    LOG(WARNING) << "Status service socket is not connected";
    return false;
  }
  client_->SendMessage(destination_id, name_space, text);
  return true;
}

bool VornStatusService::SendRequest(const std::string& destination_id,
                                    const std::string& name_space,
                                    base::JsonValue request,
                                    base::JsonValue* response) {
  // A non-dictionary request aborts. A missing "type" leaves type empty, which affects only the
  // time-out log line and the CONNECT check in OnConnectCompleted.
  CHECK(request.is_dict());
  std::string type;
  request.GetString("type", &type);
  int32_t request_id = TakeRequestId();
  // SetKey overwrites any caller-supplied requestId, so OnMessage always matches against the id
  // taken here. After one successful Connect (id 1), the first request carries 2.
  request.SetKey("requestId", base::JsonValue(request_id));

  std::string text;
  // Options 0 gives compact text. If that fails, the request is written again without binary
  // values, only for the log.
  if (!base::WriteJson(request, 0, &text)) {
    std::string shown;
    base::WriteJson(request, base::OPTIONS_OMIT_BINARY_VALUES, &shown);
    LOG(WARNING) << "Unable to serialize JSON message: " << shown;
    return false;
  }
  // The lambda captures copies of the strings because it runs later from the loop. A failed send
  // ends the call at once with false instead of waiting for the time-out.
  return RunBlockingTask(
      type, request_id,
      [this, destination_id, name_space, text] {
        if (!SendMessage(destination_id, name_space, text)) {
          LOG(WARNING) << "Unable to send status message: " << text;
          Finish(false);
        }
      },
      response);
}

bool VornStatusService::RunBlockingTask(const std::string& type,
                                        int32_t request_id,
                                        base::OnceClosure task,
                                        base::JsonValue* response) {
  base::RunLoop run_loop;
  // pending_ is replaced outright: calls never nest, so no earlier call is still waiting here.
  auto pending = std::make_unique<PendingRequest>();
  pending->quit = run_loop.QuitClosure();
  pending->type = type;
  pending->request_id = request_id;
  // Call numbers rise by one per call. A leftover timer from call 3 carries 3 while call 4 is
  // pending, so OnTimeout ignores it.
  pending->call_number = ++calls_made_;
  int64_t call_number = pending->call_number;
  pending_ = std::move(pending);

  const std::shared_ptr<base::SingleThreadTaskRunner>& runner =
      base::ThreadTaskRunnerHandle::Get();
  // The task is posted, not run, so it executes inside run_loop.Run() and any reply it triggers
  // reaches a loop that is already waiting.
  runner->PostTask(base::Location("RunBlockingTask", __FILE__, __LINE__),
                   base::BindWeak(weak_factory_.GetWeakPtr(), std::move(task)));
  // The timer outlives this call when an answer comes first; the call
  // number keeps it from ever acting on a later call.
  runner->PostDelayedTask(
      FROM_HERE,
      base::BindWeak(weak_factory_.GetWeakPtr(),
                     [this, call_number] { OnTimeout(call_number); }),
      request_timeout_);
  // The invalid-message counters are per call, reset before the loop runs.
  invalid_messages_logged_ = 0;
  invalid_messages_unlogged_ = 0;
  run_loop.Run();
  if (invalid_messages_unlogged_ > 0) {
    LOG(ERROR) << "Further invalid messages received, not logged: count="
               << invalid_messages_unlogged_;
  }

  // Only this call's quit ends Run, and nothing replaces pending_ while it runs, so this holds on
  // every way out.
  CHECK(pending_ != nullptr && pending_->call_number == call_number);
  bool received = pending_->received;
  // The swap moves the answer out. After a time-out it is the fresh empty dictionary OnTimeout
  // set; after a failed send it is the default empty dictionary.
  if (response != nullptr) std::swap(*response, pending_->response);
  pending_.reset();
  return received;
}

void VornStatusService::LogInvalidMessage(const std::string& payload) {
  // With the limit at 20, the 21st and later invalid messages of one call only raise the unlogged
  // count, which RunBlockingTask reports once.
  if (invalid_messages_logged_ >= kMaxInvalidMessagesLogged) {
    ++invalid_messages_unlogged_;
    return;
  }
  ++invalid_messages_logged_;
  // The peer's bytes are escaped: they must not reach a terminal raw.
  const std::string shown = logging::EscapeForLog(
      std::string_view(payload).substr(0, kMaxLoggedPayloadSize));
  // Payloads up to 4096 bytes are logged whole; longer ones as their first 4096 bytes plus the
  // full size.
  if (payload.size() <= kMaxLoggedPayloadSize) {
    LOG(ERROR) << "Invalid message received: " << shown;
    return;
  }
  LOG(ERROR) << "Invalid message received: " << shown << "... (cut; "
             << payload.size() << " bytes in all)";
}

void VornStatusService::Finish(bool received) {
  // The first of answer, send failure, connect result or time-out decides the outcome; later ones
  // are ignored.
  if (pending_ == nullptr || pending_->finished) return;
  pending_->finished = true;
  pending_->received = received;
  // quit was copied from the call's run loop, so calling it from a loop task ends Run() once that
  // task returns.
  pending_->quit();
}

void VornStatusService::OnTimeout(int64_t call_number) {
  // The call-number check stops a timer left from an earlier call from ending the current one.
  if (pending_ == nullptr || pending_->call_number != call_number ||
      pending_->finished) {
    return;
  }
  LOG(WARNING) << "Task timeout occurred: type=" << pending_->type;
  // A timed-out call hands back an empty dictionary rather than anything stored before.
  pending_->response = base::JsonValue(base::JsonValue::Type::DICTIONARY);
  Finish(false);
}

void VornStatusService::SendHandshake() {
  char payload[160];
  // snprintf truncates to the 160-byte buffer instead of writing past it.
  snprintf(payload, sizeof(payload),
           "{\"%s\":\"%s\", \"%s\":{\"%s\":%d, \"%s\":%d}, \"%s\":%d}", "type",
           kConnectType, "senderInfo", "platform", 7, "connectionType", 3,
           "connType", 2);
  // The result is not checked: when not connected, SendMessage has already logged a WARNING.
  SendMessage(kReceiverDestinationId, kConnectionNamespace, payload);
}

void VornStatusService::OnConnectCompleted(receiver::V2UnixDomainClient* client,
                                           int result) {
  // A callback from a client that has since been replaced is dropped.
  if (client != client_.get()) return;
  const std::shared_ptr<base::SingleThreadTaskRunner>& runner =
      base::ThreadTaskRunnerHandle::Get();
  // Nothing is sent to, nor believed from, a receiver of another user.
  if (result == net::OK && !IsTrustedPeer(*client))
    result = net::ERR_ACCESS_DENIED;
  // The handshake is posted, not sent here, so it runs as a loop task after this callback returns.
  if (result == net::OK) {
    runner->PostTask(base::Location("OnConnectCompleted", __FILE__, __LINE__),
                     base::BindWeak(weak_factory_.GetWeakPtr(),
                                    [this] { SendHandshake(); }));
  }
  if (pending_ != nullptr && !pending_->finished &&
      pending_->type == kConnectType) {
    // Posted after the handshake, so the handshake is written before the
    // blocking Connect returns.
    pending_->finished = true;
    // Only net::OK after the trust check counts, so a refused peer makes Connect return false and
    // peer_refused() true.
    pending_->received = result == net::OK;
    // Unlike Finish, which calls quit at once, quit is posted so it runs after the handshake task.
    // Setting finished now makes a time-out in between do nothing.
    runner->PostTask(base::Location("OnConnectCompleted", __FILE__, __LINE__),
                     base::OnceClosure(pending_->quit));
  }
}

void VornStatusService::OnClosed(receiver::V2UnixDomainClient* client,
                                 receiver::CloseReason reason) {
  // Only the current client's closing is acted on.
  if (client != client_.get()) return;
  LOG(INFO) << "Status socket has closed: "
            << logging::EscapeForLog(client->name())
            << ", reason=" << receiver::CloseReasonToString(reason);
  // The client is still on the stack of this call.
  base::ThreadTaskRunnerHandle::Get()->DeleteSoon(
      base::Location("OnClosed", __FILE__, __LINE__), std::move(client_));
  // A pending request is left to its time-out.
}

void VornStatusService::OnMessage(receiver::V2UnixDomainClient* client,
                                  const std::string& name_space,
                                  const std::string& payload) {
  // Anything that does not parse as a JSON dictionary is logged as invalid.
  std::unique_ptr<base::JsonValue> message = base::ParseJson(payload);
  if (message == nullptr || !message->is_dict()) {
    LogInvalidMessage(payload);
    return;
  }
  // A dictionary with neither a string "type" nor a string "responseType" is dropped without
  // logging.
  if (message->FindKeyOfType("type", base::JsonValue::Type::STRING) ==
          nullptr &&
      message->FindKeyOfType("responseType", base::JsonValue::Type::STRING) ==
          nullptr) {
    return;
  }
  // A missing or non-integer requestId leaves -1, which matches no request, since ids are taken
  // from 1 upward.
  int request_id = -1;
  message->GetInteger("requestId", &request_id);
  if (pending_ == nullptr || pending_->finished ||
      pending_->request_id != request_id) {
    return;  // unsolicited, an earlier request's, or a second copy
  }
  // The whole message becomes the response. Finish marks the call done, so a second copy with the
  // same id is ignored.
  pending_->response = std::move(*message);
  Finish(true);
}

// The same request GetReceiverStatus makes, without logging or answer output.
bool VornStatusService::FetchReceiverStatus(base::JsonValue* response) {
  return SendRequest(kReceiverDestinationId, kReceiverNamespace,
                     RequestOfType("GET_STATUS"), response);
}

bool VornStatusService::FetchDiscoveryDeviceInfo(base::JsonValue* response) {
  return SendRequest(kReceiverDestinationId, kReceiverDiscoveryNamespace,
                     RequestOfType("GET_DEVICE_INFO"), response);
}

bool VornStatusService::GetReceiverStatus() {
  base::JsonValue response;
  bool ok = FetchReceiverStatus(&response);
  if (ok) {
    LOG(INFO) << "Current receiver status: " << PrettyJson(response);
    if (answer_output_) {
      answer_output_->Write("status", "", std::move(response));
    }
  } else {
    LOG(ERROR) << "Failed to get receiver status";
  }
  return ok;
}

bool VornStatusService::GetAppConfig(const std::string& app_id) {
  base::JsonValue request = RequestOfType("GET_APP_CONFIG");
  request.SetKey("appId", base::JsonValue(app_id));
  base::JsonValue response;
  if (!SendRequest(kReceiverDestinationId, kReceiverDebugNamespace,
                   std::move(request), &response)) {
    LOG(ERROR) << "Failed to get app config for app:" << app_id;
    return false;
  }
  const base::JsonValue* config =
      response.FindKeyOfType("appConfig", base::JsonValue::Type::DICTIONARY);
  // A missing or empty "appConfig" is reported as no config, yet still counts as success.
  if (config != nullptr && config->DictSize() > 0) {
    LOG(INFO) << "Application config for '" << app_id
              << "': " << PrettyJson(response);
  } else {
    LOG(INFO) << "Could not find config for app: " << app_id;
  }
  // The answer goes out either way: one line per app id asked for.
  if (answer_output_) {
    answer_output_->Write("get_app_config", app_id, std::move(response));
  }
  // True whenever an answer arrived, whatever it contained.
  return true;
}

bool VornStatusService::GetDiscoveryDeviceInfo() {
  base::JsonValue response;
  bool ok = FetchDiscoveryDeviceInfo(&response);
  if (ok) {
    LOG(INFO) << "Current discovery DEVICE_INFO: " << PrettyJson(response);
    if (answer_output_) {
      answer_output_->Write("discovery", "", std::move(response));
    }
  } else {
    LOG(ERROR) << "Failed to get discovery device info";
  }
  return ok;
}

namespace {

// Runs the status sub-command chosen by `args` on a connected `service`:
// none for the receiver status, "get_app_config" or "discovery". Returns
// the exit status.
int RunStatusSubCommand(VornStatusService* service,
                        const base::StringVector& args) {
  // "status" alone runs one receiver-status query.
  if (args.size() == 1) return service->GetReceiverStatus() ? 0 : 1;
  if (args[1] == "get_app_config") {
    if (args.size() < 3) {
      LOG(ERROR) << "Must specify one or more app-id to query";
      return 1;
    }
    // Ids are queried in order, and the loop stops at the first failed request, so later ids are
    // not tried.
    for (size_t i = 2; i < args.size(); ++i) {
      if (!service->GetAppConfig(args[i])) {
        LOG(WARNING) << "'"
                     << "get_app_config"
                     << "' requires debug "
                     << "namespace; make sure enabled on vorn receiver";
        return 1;
      }
    }
    return 0;
  }
  if (args[1] == "discovery") {
    // "discovery" takes no further argument.
    if (args.size() >= 3) {
      LOG(ERROR) << "Invalid discovery status request";
      return 1;
    }
    if (!service->GetDiscoveryDeviceInfo()) {
      LOG(WARNING) << "Unable to fetch discovery info";
      return 1;
    }
    return 0;
  }
  LOG(WARNING) << "Unknown status command; please see --help for details";
  return 1;
}

}  // namespace

bool ConnectToReceiver(const PackageContext& context, base::TimeTicks deadline,
                       VornStatusService* service) {
  base::FilePath socket_path;
  std::string refusal;  // why the last read refused the file, if it did
  uid_t path_file_owner = 0;
  // The sleep comes before the deadline check, so even a deadline already past gets one read, and
  // the wait can overrun by one interval.
  for (;;) {
    socket_path = ReadSocketPath(context, &refusal, &path_file_owner);
    if (!socket_path.empty()) break;
    base::Sleep(kStatusPollInterval);
    if (base::TimeTicks::Now() >= deadline) break;
  }
  if (socket_path.empty()) {
    // refusal reflects only the last read, so it is logged only when that read refused the file.
    if (!refusal.empty()) {
      LOG(ERROR) << "Socket-path file refused: "
                 << GetSocketPathFilePath(context).value() << ": " << refusal;
    }
    LOG(ERROR) << "Vorn CLI cannot find running receiver socket to connect";
    return false;
  }
  // Anyone may listen at a path: only root, this user and whoever wrote the
  // socket-path file are believed.
  service->TrustPeers({0, geteuid(), path_file_owner});
  // Each Connect can block for the request time-out (5 s by default), so this phase can overrun
  // the deadline by that much.
  for (;;) {
    if (service->Connect(socket_path.value())) return true;
    // The same peer would be refused again, so retrying is pointless.
    if (service->peer_refused()) return false;
    base::Sleep(kStatusPollInterval);
    if (base::TimeTicks::Now() >= deadline) break;
  }
  // The path is what another program wrote into the socket-path file.
  LOG(ERROR) << "Vorn CLI could not connect to receiver using socket: "
             << logging::EscapeForLog(socket_path.value());
  return false;
}

int RunStatusQuery(const PackageContext& context,
                   const base::StringVector& args) {
  // The caller must pass "status" first; anything else aborts.
  CHECK(!args.empty() && args[0] == "status");
  bool json = false;
  // An unknown output format fails before any socket path is read.
  if (!ParseStatusOutput(context.command_line, &json)) return 1;
  // One deadline for both phases; each makes at least one attempt.
  const base::TimeTicks deadline =
      base::TimeTicks::Now() + ParseStatusTimeout(context.command_line);

  // The service's blocking calls run this executor's loop, so it must exist before the service
  // does anything.
  std::unique_ptr<base::SingleThreadTaskExecutor> executor =
      base::SingleThreadTaskExecutor::Create(base::MessagePumpType::IO);
  if (executor == nullptr) return 1;  // logged by Create
  StatusJsonOutput output(STDOUT_FILENO);
  auto service = std::make_unique<VornStatusService>();
  // Without json, answer_output_ stays null and answers are only logged.
  if (json) service->set_answer_output(&output);
  int status = ConnectToReceiver(context, deadline, service.get())
                   ? RunStatusSubCommand(service.get(), args)
                   : 1;
  // A program reading the lines must not take a cut-off list for the whole.
  if (output.failed()) status = 1;
  // The service's sockets and tasks go before the loop they live on.
  service.reset();
  // The executor goes last, after the service's tasks and client have been destroyed.
  executor.reset();
  return status;
}

}  // namespace vorn
