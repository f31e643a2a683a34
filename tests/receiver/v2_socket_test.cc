// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// V2Socket over one end of a connected pair of Unix stream sockets; the test
// plays the peer on the other end with plain blocking reads and writes.

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/task/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "gtest/gtest.h"
#include "net/net_errors.h"
#include "net/socket_posix.h"
#include "net/unix_domain_client_socket.h"
#include "receiver/message_frame.h"
#include "receiver/v2_ssl_socket.h"
#include "tests/support/log_capture.h"

namespace receiver {
namespace {

using vorn::test::ScopedLogCapture;

// Exercises V2Socket, a length-framed message socket, by wiring one end of a Unix stream
// socketpair into it through SocketPosix, UnixDomainClientSocket and a RecordingSocket, while the
// test acts as the peer on the other descriptor with blocking reads and writes. Each frame is a
// 4-byte length header followed by an encoded VornMessage body, and the helpers build messages and
// frames of exact sizes so that limits such as 65536 bytes can be hit precisely. TestDelegate
// collects delivered payloads and close reasons, and its hooks can close or destroy the socket
// from inside a callback. ReadLog records every read length and result so that tests can check how
// the read loop paces itself. Tests drive the single-threaded IO loop with RunUntilIdle or with a
// RunLoop that a delegate event quits, and they use helper threads only where the peer must read
// or write while the loop runs.
constexpr char kId[] = ".receiver.sock";

// Source, destination and namespace are fixed, so a message's encoded size depends only on its
// payload, and the log lines checked later name these same ids.
VornMessage TextMessage(const std::string& payload) {
  return MakeTextMessage("vorn-cli-0", "receiver-0",
                         "urn:x-vorn:com.orbelo.vorn.receiver", payload);
}

// A message whose encoding is exactly `body_size` bytes.
VornMessage MessageWithBody(size_t body_size) {
  VornMessage m = TextMessage("");
  // The first guess pads the empty message out by the missing byte count. body_size must not be
  // below the encoded size of an empty-payload message, or this subtraction wraps.
  m.set_payload_text(std::string(body_size - m.ByteSizeLong(), 'x'));
  // A longer payload may need a longer length prefix.
  size_t excess = m.ByteSizeLong() - body_size;
  // Trims the payload by the overshoot. For example, if the target is 1000 and the padded message
  // encodes to 1001, one character is removed. The EXPECT below fails the calling test if the
  // sizes still differ.
  m.mutable_payload_text()->resize(m.payload_text().size() - excess);
  EXPECT_EQ(m.ByteSizeLong(), body_size);
  return m;
}

// A result other than kOk fails the calling test without stopping it. Tests take frame.size() - 4
// as the body length, which relies on the header being 4 bytes.
std::string FrameOf(const VornMessage& message) {
  std::string frame;
  size_t n = 0;
  EXPECT_EQ(BuildFrame(message, &frame, &n), FrameBuildResult::kOk);
  return frame;
}

// Produces a bare header, so tests can send lengths that no valid message would produce, such as 0
// or 65537.
std::string Header(uint32_t n) {
  char header[4];
  EncodeFrameHeader(n, header);
  return std::string(header, 4);
}

// Records what the socket reports; optional hooks act on the events.
class TestDelegate final : public FramedSocket::Delegate {
 public:
  // DeliversAFrame expects the socket's id to be kId, which is this name with a leading dot.
  std::string GetName() const override { return "receiver.sock"; }
  // The reason is recorded before the hook runs, so a hook that destroys the socket still leaves
  // the reason in closes.
  void OnClosed(FramedSocket* socket, CloseReason reason) override {
    closes.push_back(reason);
    if (on_closed) on_closed();
  }
  void OnMessage(FramedSocket* socket, const VornMessage& message) override {
    messages.push_back(message.payload_text());
    if (on_message) on_message();
  }

  std::vector<std::string> messages;  // payload texts, in delivery order
  std::vector<CloseReason> closes;
  // Tests set these hooks to quit a RunLoop, or to close or destroy the socket from inside the
  // callback.
  std::function<void()> on_message;
  std::function<void()> on_closed;
};

// What a RecordingSocket saw; outlives the socket, which closing destroys.
struct ReadLog {
  std::vector<int> read_lengths;  // asked for, per read
  std::vector<int> read_results;  // immediate or completed
};

// Passes everything to the real socket and records each read in a ReadLog.
class RecordingSocket final : public net::StreamSocket {
 public:
  RecordingSocket(std::unique_ptr<net::StreamSocket> socket, ReadLog* log)
      : socket_(std::move(socket)), log_(log) {}
  // The requested length is logged up front. The result is logged either at once, on a synchronous
  // return, or from the wrapped callback when a pending read completes. So read_results holds one
  // entry per finished read and is one entry shorter than read_lengths while a read is pending.
  int Read(char* buf, int buf_len,
           net::CompletionOnceCallback callback) override {
    log_->read_lengths.push_back(buf_len);
    int rv = socket_->Read(
        buf, buf_len, [this, cb = std::move(callback)](int result) mutable {
          log_->read_results.push_back(result);
          std::move(cb).Run(result);
        });
    // For ERR_IO_PENDING the wrapped callback logs the result later, and logging it here as well
    // would count that read twice.
    if (rv != net::ERR_IO_PENDING) log_->read_results.push_back(rv);
    return rv;
  }
  // Writes pass straight through and are not recorded.
  int Write(const char* buf, int buf_len,
            net::CompletionOnceCallback callback) override {
    return socket_->Write(buf, buf_len, std::move(callback));
  }

 private:
  std::unique_ptr<net::StreamSocket> socket_;
  ReadLog* const log_;
};

class V2SocketTest : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    // fds[0] becomes the socket under test, and fds[1] stays a plain blocking descriptor for the
    // peer.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer_ = fds[1];
    auto posix = std::make_unique<net::SocketPosix>();
    ASSERT_EQ(posix->AdoptConnectedSocket(fds[0]), net::OK);
    auto recording = std::make_unique<RecordingSocket>(
        std::make_unique<net::UnixDomainClientSocket>(std::move(posix)),
        &reads_);
    // The two empty string arguments are passed as they are; DeliversAFrame later expects
    // peer_address() to be empty.
    socket_ =
        std::make_unique<V2Socket>(&delegate_, "", "", std::move(recording));
  }

  void TearDown() override {
    // The socket is destroyed first. ClosePeer tolerates a peer that a test has already closed,
    // because it resets peer_ to -1.
    socket_.reset();
    ClosePeer();
  }

  void PeerWrite(const std::string& bytes) {
    // MSG_NOSIGNAL keeps a send to a closed socket from raising SIGPIPE. The assert requires the
    // whole buffer to go out in a single call.
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads exactly `n` bytes (fewer if the stream ends first).
  std::string PeerRead(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(peer_, &out[got], n - got);
      // A result of 0 means end of stream and a negative one means an error. Either way the short
      // result is returned, and tests use PeerRead(1) == "" to see that the socket has closed its
      // end.
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }
  // Reads until the stream ends; returns the byte count.
  size_t PeerDrain() {
    size_t received = 0;
    char buf[65536];
    // Blocks until the socket under test closes its end, so callers run this on a thread while the
    // loop keeps writing.
    for (ssize_t n; (n = ::read(peer_, buf, sizeof(buf))) > 0;) {
      received += static_cast<size_t>(n);
    }
    return received;
  }
  // Reads one frame and returns its payload text ("<invalid>" otherwise).
  std::string PeerReadMessage() {
    std::string header = PeerRead(4);
    // Fewer than 4 header bytes means the stream ended, which is reported as "<eof>".
    if (header.size() != 4) return "<eof>";
    // The decoded header length sets how many body bytes to read.
    std::string body = PeerRead(DecodeFrameHeader(header.data()));
    VornMessage message;
    if (!ParseFrameBody(body.data(), body.size(), &message)) return "<invalid>";
    return message.payload_text();
  }
  void ClosePeer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

  void RunUntilIdle() { base::RunLoop().RunUntilIdle(); }
  // Runs the loop until the socket reports OnClosed (10 s at most).
  void RunUntilClosed() {
    base::RunLoop run_loop;
    // The delegate hook and the delayed task quit the same loop, whichever comes first. The hook
    // is cleared afterwards so that a later close does not call a finished loop's closure.
    delegate_.on_closed = run_loop.QuitClosure();
    base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
        FROM_HERE, run_loop.QuitClosure(), base::TimeDelta::FromSeconds(10));
    run_loop.Run();
    delegate_.on_closed = nullptr;
  }

  // Sends messages of `payload_size` bytes, with the peer not reading,
  // until at least `bytes` are queued behind the socket buffers. Returns the
  // bytes of all the frames sent.
  size_t QueueAtLeast(size_t bytes, size_t payload_size = 60000) {
    VornMessage message = TextMessage(std::string(payload_size, 'q'));
    size_t frame_size = FrameOf(message).size();
    size_t sent = 0;
    // Each SendMessage writes what the socket buffers accept and queues the rest. With the peer
    // idle, the queue grows until it reaches the target; the 1000-iteration cap ends the loop if
    // it never does, and the EXPECT then fails.
    for (int i = 0; socket_->write_queue_size() < bytes && i < 1000; ++i) {
      socket_->SendMessage(message);
      // Every frame counts as sent, whether it was written or queued, so the total equals what the
      // peer should eventually read.
      sent += frame_size;
    }
    EXPECT_GE(socket_->write_queue_size(), bytes);
    return sent;
  }

  // An IO message pump lets the socket wait for its descriptor to become readable or writable.
  base::SingleThreadTaskExecutor executor_{base::MessagePumpType::IO};
  ScopedLogCapture log_;
  TestDelegate delegate_;
  ReadLog reads_;
  // Declared after delegate_ and reads_, so it is destroyed before them and never calls into a
  // destroyed delegate or log.
  std::unique_ptr<V2Socket> socket_;
  int peer_ = -1;
};

// --- Reading -----------------------------------------------------------------

TEST_F(V2SocketTest, DeliversAFrame) {
  // The frame is written before StartReading, so it is read and delivered inside StartReading
  // itself, without running the loop.
  PeerWrite(FrameOf(TextMessage("{\"type\":\"GET_STATUS\"}")));
  socket_->StartReading();
  ASSERT_EQ(delegate_.messages.size(), 1u);
  EXPECT_EQ(delegate_.messages[0], "{\"type\":\"GET_STATUS\"}");
  EXPECT_EQ(socket_->id(), kId);
  EXPECT_EQ(socket_->peer_address(), "");
}

TEST_F(V2SocketTest, TwoFramesInOneBurstEachAfterItsHeader) {
  std::string a = FrameOf(TextMessage("first"));
  std::string b = FrameOf(TextMessage("second, longer"));
  PeerWrite(a + b);
  socket_->StartReading();
  EXPECT_EQ(delegate_.messages,
            (std::vector<std::string>{"first", "second, longer"}));
  // Reads never ask beyond the current header or body; the last one waits.
  int na = static_cast<int>(a.size() - 4), nb = static_cast<int>(b.size() - 4);
  EXPECT_EQ(reads_.read_lengths, (std::vector<int>{4, na, 4, nb, 4}));
  // The read still pending at the end has no result yet, so results hold one entry fewer than
  // lengths.
  EXPECT_EQ(reads_.read_results, (std::vector<int>{4, na, 4, nb}));
}

TEST_F(V2SocketTest, FrameArrivingOneByteAtATime) {
  std::string frame = FrameOf(TextMessage("dribbled"));
  // Each task writes one byte and posts the next, so the loop reads between
  // writes.
  size_t next = 0;
  // PostTask copies this std::function, which refers to next, frame and itself by reference. They
  // stay in scope because run_loop.Run() returns only after the message has arrived.
  std::function<void()> dribble = [&] {
    PeerWrite(frame.substr(next++, 1));
    if (next < frame.size()) {
      base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, dribble);
    }
  };
  base::RunLoop run_loop;
  delegate_.on_message = run_loop.QuitClosure();
  socket_->StartReading();
  base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, dribble);
  run_loop.Run();
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"dribbled"});
  // Every read completes with exactly one byte, giving one result per byte of the frame.
  EXPECT_EQ(reads_.read_results, std::vector<int>(frame.size(), 1));
}

TEST_F(V2SocketTest, ReadBudgetPostsAContinuation) {
  std::string burst;
  // Thirty small frames sent at once mean every read completes synchronously, so only the budget
  // breaks the loop.
  for (int i = 0; i < 30; ++i) burst += FrameOf(TextMessage(std::to_string(i)));
  PeerWrite(burst);
  socket_->StartReading();
  // Twenty reads (ten frames) in the first turn, the rest in posted tasks.
  EXPECT_EQ(delegate_.messages.size(), 10u);
  // The posted continuations keep reading until the socket waits on an empty stream.
  RunUntilIdle();
  ASSERT_EQ(delegate_.messages.size(), 30u);
  EXPECT_EQ(delegate_.messages[29], "29");
}

TEST_F(V2SocketTest, ReadBufferGrowsToTheFrameAndShrinksByHalves) {
  // The buffer starts at 128 bytes.
  EXPECT_EQ(socket_->read_buffer_capacity(), 128u);
  socket_->StartReading();
  // Each call sends one frame with the given body size, lets the socket read it, and returns the
  // capacity afterwards.
  auto deliver = [&](size_t body_size) {
    PeerWrite(FrameOf(MessageWithBody(body_size)));
    RunUntilIdle();
    return socket_->read_buffer_capacity();
  };
  EXPECT_EQ(deliver(1000), 1004u);  // exactly header + body
  EXPECT_EQ(deliver(80), 1004u);
  EXPECT_EQ(deliver(80), 1004u);
  EXPECT_EQ(deliver(80), 1004u);
  EXPECT_EQ(deliver(80), 502u);  // the fourth small frame in a row
  EXPECT_EQ(deliver(80), 502u);
  EXPECT_EQ(deliver(80), 502u);
  EXPECT_EQ(deliver(80), 251u);   // then every third
  EXPECT_EQ(deliver(200), 251u);  // more than half: the count restarts
  EXPECT_EQ(deliver(80), 251u);
  EXPECT_EQ(deliver(80), 251u);
  EXPECT_EQ(deliver(80), 251u);
  // After the 200-byte body (204 bytes, which is above half of 251), the small-frame count starts
  // over. It then takes four more 84-byte frames to halve 251 to 125, with integer division
  // rounding down.
  EXPECT_EQ(deliver(80), 125u);
  EXPECT_EQ(delegate_.messages.size(), 13u);
}

TEST_F(V2SocketTest, LargestFrameIsAccepted) {
  // 65536 is the largest body accepted; the header check confirms the encoding is exactly that
  // size. A thread writes the frame so the loop can read while the write is still in progress.
  VornMessage m = MessageWithBody(65536);
  std::string frame = FrameOf(m);
  ASSERT_EQ(frame.substr(0, 4), Header(65536));
  std::thread writer([&] { PeerWrite(frame); });
  base::RunLoop run_loop;
  delegate_.on_message = run_loop.QuitClosure();
  socket_->StartReading();
  run_loop.Run();
  writer.join();
  ASSERT_EQ(delegate_.messages.size(), 1u);
  EXPECT_EQ(delegate_.messages[0], m.payload_text());
  // The buffer grows to 65536 plus the 4-byte header.
  EXPECT_EQ(socket_->read_buffer_capacity(), 65540u);
}

TEST_F(V2SocketTest, ZeroLengthHeaderClosesWithInvalidMessage) {
  // A zero length is rejected with the same "exceeds maximum length" line as an oversized one. The
  // valid frame after it is never read: read_lengths shows only the header read.
  PeerWrite(Header(0) + FrameOf(TextMessage("never read")));
  socket_->StartReading();
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Message exceeds maximum length. Closing this socket: "
                       "id=.receiver.sock, len=0"))
      << log_.Texts();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::INVALID_MESSAGE});
  EXPECT_TRUE(delegate_.messages.empty());
  EXPECT_EQ(reads_.read_lengths, std::vector<int>{4});
  // Closing with nothing queued releases the stream socket at once, and the peer sees end of
  // stream.
  EXPECT_FALSE(socket_->has_stream_socket());
  EXPECT_EQ(PeerRead(1), "");  // the peer sees the end of the stream
}

TEST_F(V2SocketTest, HeaderOneBeyondTheLimitCloses) {
  // One past the 65536 limit that LargestFrameIsAccepted shows is accepted.
  PeerWrite(Header(65537));
  socket_->StartReading();
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Message exceeds maximum length. Closing this socket: "
                       "id=.receiver.sock, len=65537"));
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::INVALID_MESSAGE});
}

TEST_F(V2SocketTest, HugeHeaderIsPrintedSigned) {
  // The length is logged as a signed 32-bit number, so a header with only the top bit set prints
  // as negative.
  PeerWrite(Header(0x80000000u));
  socket_->StartReading();
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Message exceeds maximum length. Closing this socket: "
                       "id=.receiver.sock, len=-2147483648"))
      << log_.Texts();
}

TEST_F(V2SocketTest, BodyThatDoesNotParseClosesWithInvalidMessage) {
  // source_id only: the required fields are missing.
  PeerWrite(Header(3) + std::string("\x12\x01\x61", 3) +
            FrameOf(TextMessage("after")));
  socket_->StartReading();
  // A parse failure has its own log line, separate from the length error, and the valid frame
  // after it is not delivered.
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Invalid message from socket: id=.receiver.sock"));
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::INVALID_MESSAGE});
  EXPECT_TRUE(delegate_.messages.empty());
}

TEST_F(V2SocketTest, PeerEndOfStreamClosesWithClosedByPeer) {
  PeerWrite(FrameOf(TextMessage("last words")));
  // The peer closes before StartReading, so the buffered frame is followed by end of stream. The
  // frame is delivered first, and a peer close logs no error.
  ClosePeer();
  socket_->StartReading();
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"last words"});
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::CLOSED_BY_PEER});
  EXPECT_EQ(log_.Count(logging::LOG_ERROR, ""), 0) << log_.Texts();
}

TEST_F(V2SocketTest, PeerEndOfStreamWhileReadIsPending) {
  // Here the read is already pending when the peer closes, so the close arrives through the read's
  // callback rather than synchronously.
  socket_->StartReading();
  base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE,
                                                [&] { ClosePeer(); });
  RunUntilClosed();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::CLOSED_BY_PEER});
}

TEST_F(V2SocketTest, ReadErrorAbortsWithItsLine) {
  // The peer closes with our bytes unread: our next read fails with
  // ECONNRESET.
  socket_->SendMessage(TextMessage("unread"));
  // The frame sits unread in the peer's receive buffer when the peer closes, which is why the
  // error is a reset and not end of stream.
  ClosePeer();
  socket_->StartReading();
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Vorn V2 Socket connection is aborted: "
                       "id=.receiver.sock, error=-101"))
      << log_.Texts();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::ABORTED_BY_PEER});
}

TEST_F(V2SocketTest, DelegateClosingInOnMessageStopsReading) {
  PeerWrite(FrameOf(TextMessage("one")) + FrameOf(TextMessage("two")));
  // Closing inside OnMessage stops the read loop, so the second frame, already buffered, is never
  // delivered.
  delegate_.on_message = [&] { socket_->Close(CloseReason::UNKNOWN); };
  socket_->StartReading();
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"one"});
  EXPECT_EQ(delegate_.closes, std::vector<CloseReason>{CloseReason::UNKNOWN});
}

TEST_F(V2SocketTest, DelegateClosingWhileBytesAreQueuedStopsReading) {
  // A large write queue makes Close wait for the queue to drain instead of closing at once.
  // OnClosed has therefore not run, but reading must still stop after the first message.
  QueueAtLeast(300000);
  PeerWrite(FrameOf(TextMessage("one")) + FrameOf(TextMessage("two")));
  delegate_.on_message = [&] { socket_->Close(CloseReason::UNKNOWN); };
  socket_->StartReading();
  // Still open (the queue waits for the peer), yet nothing more is read.
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"one"});
  EXPECT_TRUE(delegate_.closes.empty());
  EXPECT_TRUE(socket_->has_stream_socket());
}

TEST_F(V2SocketTest, DelegateMayDestroyTheSocketInOnMessage) {
  PeerWrite(FrameOf(TextMessage("one")) + FrameOf(TextMessage("two")));
  delegate_.on_message = [&] { socket_.reset(); };
  // The raw pointer is taken first because socket_ is null once the hook has run. The second frame
  // must not be delivered, and destruction itself reports no close.
  V2Socket* socket = socket_.get();
  socket->StartReading();
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"one"});
  RunUntilIdle();
  EXPECT_TRUE(delegate_.closes.empty());
}

TEST_F(V2SocketTest, DelegateMayDestroyTheSocketInOnClosed) {
  delegate_.on_closed = [&] { socket_.reset(); };
  ClosePeer();
  V2Socket* socket = socket_.get();
  // StartReading meets end of stream at once and reports CLOSED_BY_PEER. The hook destroys the
  // socket inside OnClosed, and StartReading must return without touching it afterwards.
  socket->StartReading();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::CLOSED_BY_PEER});
  EXPECT_EQ(socket_, nullptr);
}

TEST_F(V2SocketTest, DelegateMayDestroyTheSocketWhenAPendingReadEnds) {
  delegate_.on_closed = [&] { socket_.reset(); };
  socket_->StartReading();
  base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE,
                                                [&] { ClosePeer(); });
  // Same as above, but the close comes through a pending read's callback during RunUntilIdle.
  RunUntilIdle();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::CLOSED_BY_PEER});
  EXPECT_EQ(socket_, nullptr);
}

TEST_F(V2SocketTest, PendingReadOnAClosingSocketStops) {
  QueueAtLeast(300000);
  socket_->StartReading();  // nothing to read yet: the read waits
  // With bytes queued, Close leaves the socket open but closing. The pending read then completes
  // with data, and the socket logs and drops it instead of delivering it.
  socket_->Close(CloseReason::INVALID_MESSAGE);
  PeerWrite(FrameOf(TextMessage("too late")));
  RunUntilIdle();
  EXPECT_TRUE(
      log_.Has(logging::LOG_INFO, "Stop reading on pending closed socket"))
      << log_.Texts();
  EXPECT_TRUE(delegate_.messages.empty());
}

// --- Writing -----------------------------------------------------------------

TEST_F(V2SocketTest, SendMessageWritesOneFrame) {
  // The peer's buffer is empty, so the frame is written at once and the queue is empty right after
  // SendMessage.
  socket_->SendMessage(TextMessage("{\"requestId\":2}"));
  EXPECT_EQ(PeerReadMessage(), "{\"requestId\":2}");
  EXPECT_EQ(socket_->write_queue_size(), 0u);
}

TEST_F(V2SocketTest, MessagesArriveInSendingOrder) {
  // Fills the queue with 1000-byte payloads and then appends a marker frame. The reader thread
  // reads until the marker while the loop keeps writing.
  QueueAtLeast(200000, 1000);
  size_t queued = socket_->write_queue_size();
  socket_->SendMessage(TextMessage("tail"));
  EXPECT_GT(socket_->write_queue_size(), queued);
  std::vector<std::string> got;
  std::thread reader([&] {
    for (std::string m; (m = PeerReadMessage()) != "tail";) got.push_back(m);
  });
  while (socket_->write_queue_size() > 0) RunUntilIdle();
  reader.join();
  EXPECT_FALSE(got.empty());
  // Every message before the marker is a full filler payload, which shows no frame was split or
  // reordered.
  for (const std::string& m : got) ASSERT_EQ(m, std::string(1000, 'q'));
}

TEST_F(V2SocketTest, LargestMessageIsSent) {
  VornMessage m = MessageWithBody(65536);
  // The reader thread lets the loop finish writing however much the buffers accept at a time.
  socket_->SendMessage(m);
  std::string got;
  std::thread reader([&] { got = PeerReadMessage(); });
  while (socket_->write_queue_size() > 0) RunUntilIdle();
  reader.join();
  EXPECT_EQ(got, m.payload_text());
}

TEST_F(V2SocketTest, OversizedMessageIsDroppedAndTheSocketStaysOpen) {
  // A 70000-character payload encodes past the 65536 limit, so the message is logged and dropped
  // rather than queued, and the socket keeps working.
  VornMessage big = TextMessage(std::string(70000, 'B'));
  socket_->SendMessage(big);
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Dropping V2 message with invalid length: payload_len=" +
                           std::to_string(big.ByteSizeLong()) +
                           ", socket_id=.receiver.sock, source_id=vorn-cli-0, "
                           "destination_id=receiver-0"))
      << log_.Texts();
  EXPECT_EQ(socket_->write_queue_size(), 0u);
  EXPECT_FALSE(socket_->closing());
  socket_->SendMessage(TextMessage("still open"));
  EXPECT_EQ(PeerReadMessage(), "still open");
}

TEST_F(V2SocketTest, FullQueueDropsTheMessage) {
  // Once the queue holds at least kMaxWriteQueueSize bytes, a further message is refused and the
  // queue size stays the same. The log line reports the size at the moment of refusal.
  QueueAtLeast(kMaxWriteQueueSize);
  size_t size = socket_->write_queue_size();
  socket_->SendMessage(TextMessage("dropped"));
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Writing buffer is full: size=" + std::to_string(size)))
      << log_.Texts();
  EXPECT_EQ(socket_->write_queue_size(), size);
  EXPECT_FALSE(socket_->closing());
}

TEST_F(V2SocketTest, WriteErrorAbortsWithItsLine) {
  // With the peer already closed, the first write fails and the socket aborts, logging the net
  // error.
  ClosePeer();
  socket_->SendMessage(TextMessage("into the void"));
  EXPECT_TRUE(log_.Has(logging::LOG_ERROR,
                       "Vorn V2 Socket connection is aborted: "
                       "id=.receiver.sock, error=-101"))
      << log_.Texts();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::ABORTED_BY_PEER});
}

// --- Closing -----------------------------------------------------------------

TEST_F(V2SocketTest, CloseWithNothingQueuedClosesAtOnce) {
  // With nothing queued, Close reports at once. The second Close is ignored, and a send after
  // close is refused with a log line, so nothing reaches the peer.
  socket_->Close(CloseReason::INVALID_MESSAGE);
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::INVALID_MESSAGE});
  socket_->Close(CloseReason::CLOSED_BY_PEER);
  EXPECT_EQ(delegate_.closes.size(), 1u);
  socket_->SendMessage(TextMessage("after close"));
  EXPECT_TRUE(
      log_.Has(logging::LOG_ERROR,
               "Write message on socket already closed: id=.receiver.sock"));
  EXPECT_EQ(PeerRead(1), "");
}

TEST_F(V2SocketTest, SecondCloseKeepsTheFirstReason) {
  // With bytes queued, Close waits. The second Close does not replace the reason, a send while
  // closing is refused, and the reason reported once the peer drains the queue is the first one.
  QueueAtLeast(300000);
  size_t queued = socket_->write_queue_size();
  socket_->Close(CloseReason::INVALID_MESSAGE);
  socket_->Close(CloseReason::CLOSED_BY_PEER);
  EXPECT_TRUE(delegate_.closes.empty());  // waits for the queue
  socket_->SendMessage(TextMessage("refused"));
  EXPECT_EQ(
      log_.Count(logging::LOG_ERROR,
                 "Write message on socket already closed: id=.receiver.sock"),
      1);
  EXPECT_EQ(socket_->write_queue_size(), queued);
  std::thread drain([&] { PeerDrain(); });
  RunUntilClosed();
  drain.join();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::INVALID_MESSAGE});
}

// The peer ends its side while frames are queued: the close waits until
// every queued byte is written, then reports CLOSED_BY_PEER.
TEST_F(V2SocketTest, PeerClosingWhileBytesAreQueued) {
  size_t sent = QueueAtLeast(400000);
  // SHUT_WR ends only the peer's writing side, so the socket sees end of stream while the peer can
  // still receive.
  ASSERT_EQ(::shutdown(peer_, SHUT_WR), 0);
  socket_->StartReading();
  RunUntilIdle();
  EXPECT_TRUE(socket_->closing());
  EXPECT_TRUE(delegate_.closes.empty());  // bytes still queued

  // The peer now reads everything until our side closes the stream.
  size_t received = 0;
  std::thread drain([&] { received = PeerDrain(); });
  RunUntilClosed();
  drain.join();
  EXPECT_EQ(delegate_.closes,
            std::vector<CloseReason>{CloseReason::CLOSED_BY_PEER});
  // No queued bytes were discarded: the peer received every frame byte that QueueAtLeast counted.
  EXPECT_EQ(received, sent);
  EXPECT_EQ(socket_->write_queue_size(), 0u);
}

// A stream that takes one byte per write, at once, and never has anything
// to read.
class OneByteWriter final : public net::StreamSocket {
 public:
  explicit OneByteWriter(std::string* written) : written_(written) {}
  // Reads never complete, so the socket never delivers anything.
  int Read(char*, int, net::CompletionOnceCallback) override {
    return net::ERR_IO_PENDING;
  }
  int Write(const char* buf, int buf_len,
            net::CompletionOnceCallback) override {
    // Only the first byte is taken, so a frame needs one write per byte.
    written_->push_back(buf[0]);
    return 1;
  }

 private:
  std::string* const written_;
};

TEST(V2SocketWriteLoopTest, WriteBudgetPostsAContinuation) {
  base::SingleThreadTaskExecutor executor(base::MessagePumpType::IO);
  TestDelegate delegate;
  std::string written;
  // Built outside the fixture, with its own executor, around a stream that has no descriptor.
  V2Socket socket(&delegate, "", "", std::make_unique<OneByteWriter>(&written));
  std::string frame = FrameOf(TextMessage("budget"));
  socket.SendMessage(TextMessage("budget"));
  // Twenty writes in the first turn; the rest follow in posted tasks.
  EXPECT_EQ(written.size(), 20u);
  // The last write's byte is accounted for in the continuation.
  EXPECT_EQ(socket.write_queue_size(), frame.size() - 19);
  base::RunLoop().RunUntilIdle();
  // The posted continuations finish the frame in order.
  EXPECT_EQ(written, frame);
  EXPECT_EQ(socket.write_queue_size(), 0u);
}

TEST(CloseReasonTest, Names) {
  // Each CloseReason maps to the name of its enumerator.
  EXPECT_STREQ(CloseReasonToString(CloseReason::CLOSED_BY_PEER),
               "CLOSED_BY_PEER");
  EXPECT_STREQ(CloseReasonToString(CloseReason::ABORTED_BY_PEER),
               "ABORTED_BY_PEER");
  EXPECT_STREQ(CloseReasonToString(CloseReason::INVALID_MESSAGE),
               "INVALID_MESSAGE");
  EXPECT_STREQ(CloseReasonToString(CloseReason::TOO_LONG_INACTIVE),
               "TOO_LONG_INACTIVE");
  EXPECT_STREQ(CloseReasonToString(CloseReason::UNKNOWN), "UNKNOWN");
}

}  // namespace
}  // namespace receiver
