// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "vorn_package/vorn_status_service.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/json/json_reader.h"
#include "base/logging/time.h"
#include "base/task/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "gtest/gtest.h"
#include "tests/receiver/status_test_peer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace {

using test::PeerReply;
using test::StatusTestPeer;

// Short enough to keep the suite quick, long enough for a loaded machine.
constexpr int kTimeoutMs = 800;

// Compared byte for byte with the first frame the service sends, so its spacing and key order
// matter.
constexpr char kHandshake[] =
    "{\"type\":\"CONNECT\", \"senderInfo\":{\"platform\":7, "
    "\"connectionType\":3}, \"connType\":2}";

// The "requestId" of a request the peer received; -1 without one.
int RequestIdOf(const receiver::VornMessage& message) {
  std::unique_ptr<base::JsonValue> value =
      base::ParseJson(message.payload_text());
  // Stays -1 when the payload does not parse as JSON.
  int id = -1;
  if (value != nullptr) value->GetInteger("requestId", &id);
  return id;
}

// The peer's usual handler: no answer to the handshake; for a request,
// `make_answer(id)` as the answer text.
StatusTestPeer::Handler Answering(
    std::function<std::vector<PeerReply>(int id)> make_answer) {
  // The lambda holds its own copy of make_answer. Handshake frames on the connection namespace get
  // no reply, so only requests are answered.
  return [make_answer](const receiver::VornMessage& in) {
    if (in.namespace_() == kConnectionNamespace) {
      return std::vector<PeerReply>();
    }
    return make_answer(RequestIdOf(in));
  };
}

// With id 2 and no extra this yields {"requestId":2,"type":"RECEIVER_STATUS"}. A non-empty extra
// must begin with a comma to stay valid JSON.
std::string StatusAnswer(int id, const std::string& extra = "") {
  return "{\"requestId\":" + std::to_string(id) +
         ",\"type\":\"RECEIVER_STATUS\"" + extra + "}";
}

class VornStatusServiceTest : public testing::Test {
 protected:
  // Members are built in declaration order, so dir_ exists before socket_path_ is taken from it,
  // and the peer gets that path before the service is made.
  VornStatusServiceTest()
      : socket_path_(dir_.Path("peer.sock")),
        peer_(socket_path_),
        service_(std::make_unique<VornStatusService>(
            base::TimeDelta::FromMilliseconds(kTimeoutMs))) {}

  void StartPeer(StatusTestPeer::Handler handler) {
    peer_.set_handler(std::move(handler));
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(peer_.Start());
  }

  // A GET_STATUS request through SendRequest; *elapsed_ms gets its time.
  bool GetStatus(base::JsonValue* response, int64_t* elapsed_ms = nullptr) {
    base::JsonValue request(base::JsonValue::Type::DICTIONARY);
    request.SetKey("type", base::JsonValue("GET_STATUS"));
    // The measured time covers the whole SendRequest, including any wait up to the timeout, and is
    // reported even when the call fails.
    base::TimeTicks start = base::TimeTicks::Now();
    bool ok = service_->SendRequest("receiver-0", kReceiverNamespace,
                                    std::move(request), response);
    if (elapsed_ms != nullptr) {
      *elapsed_ms = (base::TimeTicks::Now() - start).InMilliseconds();
    }
    return ok;
  }

  // Declared first, so it is built before and destroyed after every other member.
  base::SingleThreadTaskExecutor executor_{base::MessagePumpType::IO};
  test::ScopedTempDir dir_;
  const std::string socket_path_;
  StatusTestPeer peer_;
  std::unique_ptr<VornStatusService> service_;
};

// One Connect uses request id 1, so the first request after it carries 2.
TEST_F(VornStatusServiceTest, HandshakeIsFirstFrameAndFirstRequestIdIsTwo) {
  StartPeer(Answering(
      [](int id) { return StatusTestPeer::Answer(StatusAnswer(id)); }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  EXPECT_TRUE(service_->IsConnected());
  base::JsonValue response;
  ASSERT_TRUE(GetStatus(&response));

  std::vector<receiver::VornMessage> seen = peer_.received();
  // Exactly two frames arrive: the handshake and the one request.
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(kConnectionNamespace, seen[0].namespace_());
  EXPECT_EQ("vorn-cli-0", seen[0].source_id());
  EXPECT_EQ("receiver-0", seen[0].destination_id());
  EXPECT_EQ(kHandshake, seen[0].payload_text());
  EXPECT_EQ(kReceiverNamespace, seen[1].namespace_());
  EXPECT_EQ("{\"requestId\":2,\"type\":\"GET_STATUS\"}",
            seen[1].payload_text());
  int id = 0;
  EXPECT_TRUE(response.GetInteger("requestId", &id));
  EXPECT_EQ(2, id);
}

// Each Connect call, failed or not, uses one id. Three calls take ids 1 to 3, so the request gets
// 4.
TEST_F(VornStatusServiceTest, TwoFailedConnectsThenSuccessGivesRequestIdFour) {
  StartPeer(Answering(
      [](int id) { return StatusTestPeer::Answer(StatusAnswer(id)); }));
  EXPECT_FALSE(service_->Connect(dir_.Path("absent.sock")));
  EXPECT_FALSE(service_->IsConnected());
  EXPECT_FALSE(service_->Connect(dir_.Path("absent.sock")));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue response;
  ASSERT_TRUE(GetStatus(&response));
  std::vector<receiver::VornMessage> seen = peer_.received();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(4, RequestIdOf(seen[1]));
}

TEST_F(VornStatusServiceTest, FailedConnectReturnsAtOnce) {
  base::TimeTicks start = base::TimeTicks::Now();
  EXPECT_FALSE(service_->Connect(dir_.Path("absent.sock")));
  // A missing socket fails at once, well under half of the 800 ms timeout.
  EXPECT_LT((base::TimeTicks::Now() - start).InMilliseconds(), kTimeoutMs / 2);
}

// An answer marked with responseType instead of type still completes the call.
TEST_F(VornStatusServiceTest, ResponseTypeIsAcceptedAsWellAsType) {
  StartPeer(Answering([](int id) {
    return StatusTestPeer::Answer("{\"requestId\":" + std::to_string(id) +
                                  ",\"responseType\":\"STATUS\"}");
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue response;
  EXPECT_TRUE(GetStatus(&response));
}

// An answer with neither type nor responseType is dropped. The call therefore runs the full 800 ms
// and leaves the response an empty dictionary.
TEST_F(VornStatusServiceTest, AnswerWithoutTypeIsIgnoredUntilTimeout) {
  StartPeer(Answering([](int id) {
    return StatusTestPeer::Answer("{\"requestId\":" + std::to_string(id) + "}");
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  base::JsonValue response;
  int64_t elapsed = 0;
  EXPECT_FALSE(GetStatus(&response, &elapsed));
  // The 5 ms slack allows the measured time to come out just short of the timer's delay.
  EXPECT_GE(elapsed, kTimeoutMs - 5);
  EXPECT_TRUE(capture.Has(logging::LOG_WARNING,
                          "Task timeout occurred: type=GET_STATUS"));
  EXPECT_TRUE(response.is_dict());
  EXPECT_EQ(0u, response.DictSize());
}

// A requestId sent as a string does not match the integer id awaited, so the call ends by timeout.
TEST_F(VornStatusServiceTest, StringRequestIdIsIgnored) {
  StartPeer(Answering([](int id) {
    return StatusTestPeer::Answer("{\"requestId\":\"" + std::to_string(id) +
                                  "\",\"type\":\"RECEIVER_STATUS\"}");
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue response;
  EXPECT_FALSE(GetStatus(&response));
}

// The peer sends [1,2] before the real answer. The array is logged as an error and skipped, and
// the real answer still completes the call.
TEST_F(VornStatusServiceTest, NonDictionaryPayloadIsLoggedAndIgnored) {
  StartPeer(Answering([](int id) {
    std::vector<PeerReply> replies = StatusTestPeer::Answer("[1,2]");
    replies.push_back(StatusTestPeer::Answer(StatusAnswer(id))[0]);
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  base::JsonValue response;
  EXPECT_TRUE(GetStatus(&response));
  EXPECT_TRUE(
      capture.Has(logging::LOG_ERROR, "Invalid message received: [1,2]"));
}

// Twenty-five junk messages of 5000 bytes come before the answer. The first 20 are each logged,
// cut to 4096 bytes with a suffix. One final line counts the other 5, giving 21 captured lines in
// all.
TEST_F(VornStatusServiceTest, FloodOfInvalidMessagesIsCutAndCounted) {
  const std::string junk(5000, 'x');
  StartPeer(Answering([&junk](int id) {
    std::vector<PeerReply> replies(25, StatusTestPeer::Answer(junk)[0]);
    replies.push_back(StatusTestPeer::Answer(StatusAnswer(id))[0]);
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  base::JsonValue response;
  EXPECT_TRUE(GetStatus(&response));
  std::vector<test::CapturedMessage> lines = capture.messages();
  // This counts every captured message, so nothing else may be logged during the call.
  ASSERT_EQ(21u, lines.size());
  EXPECT_EQ("Invalid message received: " + junk.substr(0, 4096) +
                "... (cut; 5000 bytes in all)",
            lines[0].text);
  EXPECT_EQ("Further invalid messages received, not logged: count=5",
            lines[20].text);
}

// Both copies carry the awaited id 2. Copy 1 completes the call. Copy 2 then arrives for an id no
// longer awaited, so the next request, id 3, must get its own answer.
TEST_F(VornStatusServiceTest, DoubledAnswerCompletesWithTheFirstCopy) {
  StartPeer(Answering([](int id) {
    std::vector<PeerReply> replies =
        StatusTestPeer::Answer(StatusAnswer(id, ",\"copy\":1"));
    replies.push_back(
        StatusTestPeer::Answer(StatusAnswer(id, ",\"copy\":2"))[0]);
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue first;
  ASSERT_TRUE(GetStatus(&first));
  int copy = 0;
  EXPECT_TRUE(first.GetInteger("copy", &copy));
  EXPECT_EQ(1, copy);
  // The second copy, for an id no longer awaited, does not answer the next
  // request.
  base::JsonValue second;
  EXPECT_TRUE(GetStatus(&second));
  int id = 0;
  EXPECT_TRUE(second.GetInteger("requestId", &id));
  EXPECT_EQ(3, id);
}

TEST_F(VornStatusServiceTest, AnswerAfterTimeoutIsIgnoredByTheNextRequest) {
  StartPeer(Answering([](int id) {
    std::vector<PeerReply> replies = StatusTestPeer::Answer(StatusAnswer(id));
    // The answer to request 2 comes after 1100 ms, past the 800 ms timeout. The first call fails,
    // and the late answer arrives while request 3 waits.
    if (id == 2) replies[0].delay_ms = kTimeoutMs + 300;
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue response;
  EXPECT_FALSE(GetStatus(&response));
  ASSERT_TRUE(GetStatus(&response));
  int id = 0;
  EXPECT_TRUE(response.GetInteger("requestId", &id));
  EXPECT_EQ(3, id);
}

// Request 2 is answered at once, but its timer fires about 800 ms after it started. Request 3
// starts at about 400 ms and is answered 650 ms later, at about 1050 ms. The old timer fires in
// between and must not end it. No timeout warning may appear.
TEST_F(VornStatusServiceTest, StaleTimerDoesNotEndALaterCall) {
  // The first call is answered at once, leaving its timer queued. The second
  // starts later and is answered after that timer has fired.
  constexpr int kPause = kTimeoutMs / 2;
  StartPeer(Answering([](int id) {
    std::vector<PeerReply> replies = StatusTestPeer::Answer(StatusAnswer(id));
    if (id == 3) replies[0].delay_ms = kPause + kTimeoutMs / 4 + 50;
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  base::JsonValue response;
  ASSERT_TRUE(GetStatus(&response));
  std::this_thread::sleep_for(std::chrono::milliseconds(kPause));
  EXPECT_TRUE(GetStatus(&response));
  EXPECT_EQ(0, capture.Count(logging::LOG_WARNING, "Task timeout occurred"));
}

// The peer closes the socket instead of answering. The pending call does not end on the close but
// waits out the full timeout, and the service then reports itself disconnected.
TEST_F(VornStatusServiceTest, CloseDuringRequestEndsOnlyByTimeout) {
  StartPeer(Answering([](int) {
    std::vector<PeerReply> replies(1);
    replies[0].close = true;
    return replies;
  }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  base::JsonValue response;
  int64_t elapsed = 0;
  EXPECT_FALSE(GetStatus(&response, &elapsed));
  EXPECT_GE(elapsed, kTimeoutMs - 5);
  EXPECT_TRUE(capture.Has(
      logging::LOG_INFO,
      "Status socket has closed: " + socket_path_ + ", reason=CLOSED_BY_PEER"));
  EXPECT_FALSE(service_->IsConnected());

  // Not connected any more: the next request fails at once.
  capture.Clear();
  int64_t second_elapsed = 0;
  EXPECT_FALSE(GetStatus(&response, &second_elapsed));
  EXPECT_LT(second_elapsed, kTimeoutMs / 2);
  EXPECT_TRUE(capture.Has(logging::LOG_WARNING,
                          "Status service socket is not connected"));
  EXPECT_TRUE(capture.Has(logging::LOG_WARNING,
                          "Unable to send status message: "
                          "{\"requestId\":3,\"type\":\"GET_STATUS\"}"));
}

// SendMessage with no Connect at all fails and warns.
TEST_F(VornStatusServiceTest, SendMessageWithoutConnectionWarns) {
  test::ScopedLogCapture capture;
  EXPECT_FALSE(service_->SendMessage("receiver-0", kReceiverNamespace, "{}"));
  EXPECT_TRUE(capture.Has(logging::LOG_WARNING,
                          "Status service socket is not connected"));
}

TEST_F(VornStatusServiceTest, AppConfigWithAndWithoutSettings) {
  // This handler answers only frames that carry an appId, so the handshake gets nothing. App A
  // gets {"volume":3} and any other app gets an empty config.
  StartPeer([](const receiver::VornMessage& in) {
    std::unique_ptr<base::JsonValue> request =
        base::ParseJson(in.payload_text());
    std::string app;
    if (request == nullptr || !request->GetString("appId", &app)) {
      return std::vector<PeerReply>();
    }
    std::string config = app == "A" ? "{\"volume\":3}" : "{}";
    return StatusTestPeer::Answer(
        "{\"appConfig\":" + config + ",\"requestId\":" +
        std::to_string(RequestIdOf(in)) + ",\"responseType\":\"APP_CONFIG\"}");
  });
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  EXPECT_TRUE(service_->GetAppConfig("A"));
  EXPECT_TRUE(service_->GetAppConfig("B"));
  // The config for A is logged as pretty-printed JSON with a three-space indent. The empty config
  // for B is logged as not found.
  EXPECT_TRUE(capture.Has(logging::LOG_INFO,
                          "Application config for 'A': {\n"
                          "   \"appConfig\": {\n"
                          "      \"volume\": 3\n"
                          "   },\n"
                          "   \"requestId\": 2,\n"
                          "   \"responseType\": \"APP_CONFIG\"\n"
                          "}\n"));
  EXPECT_TRUE(
      capture.Has(logging::LOG_INFO, "Could not find config for app: B"));
  std::vector<receiver::VornMessage> seen = peer_.received();
  // Frames: the handshake, then A's request (id 2), then B's request (id 3), both on the debug
  // namespace.
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(kReceiverDebugNamespace, seen[1].namespace_());
  EXPECT_EQ("{\"appId\":\"A\",\"requestId\":2,\"type\":\"GET_APP_CONFIG\"}",
            seen[1].payload_text());
}

// The peer never answers. The device-info query times out, logs both the timeout warning and its
// own error, and goes out on the discovery namespace.
TEST_F(VornStatusServiceTest, QueriesLogTheirFailures) {
  StartPeer(Answering([](int) { return std::vector<PeerReply>(); }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  test::ScopedLogCapture capture;
  EXPECT_FALSE(service_->GetDiscoveryDeviceInfo());
  EXPECT_TRUE(
      capture.Has(logging::LOG_ERROR, "Failed to get discovery device info"));
  EXPECT_TRUE(capture.Has(logging::LOG_WARNING,
                          "Task timeout occurred: type=GET_DEVICE_INFO"));
  EXPECT_EQ(kReceiverDiscoveryNamespace, peer_.received()[1].namespace_());
}

// After the service is reset, the loop runs 900 ms, past the 800 ms timeout, so any timers still
// queued fire. No timeout warning may appear.
TEST_F(VornStatusServiceTest, DestroyedServiceLeavesNoLiveTimer) {
  StartPeer(Answering(
      [](int id) { return StatusTestPeer::Answer(StatusAnswer(id)); }));
  ASSERT_TRUE(service_->Connect(socket_path_));
  base::JsonValue response;
  ASSERT_TRUE(GetStatus(&response));
  // Two timers are still queued; they must find the service gone.
  service_.reset();
  test::ScopedLogCapture capture;
  base::RunLoop run_loop;
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, run_loop.QuitClosure(),
      base::TimeDelta::FromMilliseconds(kTimeoutMs + 100));
  run_loop.Run();
  EXPECT_EQ(0, capture.Count(logging::LOG_WARNING, "Task timeout occurred"));
}

}  // namespace
}  // namespace vorn
