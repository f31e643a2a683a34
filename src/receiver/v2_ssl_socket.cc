// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "receiver/v2_ssl_socket.h"

#include <cstring>
#include <utility>

#include "base/logging/logging.h"
#include "base/task/location.h"
#include "base/task/single_thread_task_runner.h"
#include "net/net_errors.h"

namespace receiver {

namespace {

// Posts `task` to the current thread's task runner.
void PostTask(const base::Location& from_here, base::OnceClosure task) {
  // Continuations posted here run later on the same thread, after the work already queued on it,
  // which is how the read and write loops yield between bursts.
  base::ThreadTaskRunnerHandle::Get()->PostTask(from_here, std::move(task));
}

}  // namespace

const char* CloseReasonToString(CloseReason reason) {
  switch (reason) {
    case CloseReason::CLOSED_BY_PEER:
      return "CLOSED_BY_PEER";
    case CloseReason::ABORTED_BY_PEER:
      return "ABORTED_BY_PEER";
    case CloseReason::INVALID_MESSAGE:
      return "INVALID_MESSAGE";
    case CloseReason::TOO_LONG_INACTIVE:
      return "TOO_LONG_INACTIVE";
    case CloseReason::UNKNOWN:
      return "UNKNOWN";
  }
  // Reached only for a value cast from outside the enumeration, since the switch returns for each
  // of the five named values.
  return "UNKNOWN";
}

// --- FramedSocket ------------------------------------------------------------

FramedSocket::FramedSocket(Delegate* delegate, const std::string& id_prefix)
    : id_(id_prefix + "." + delegate->GetName()), delegate_(delegate) {}

FramedSocket::~FramedSocket() = default;

std::string FramedSocket::peer_address() const { return std::string(); }

// --- V2Socket::ReadBuffer ----------------------------------------------------

V2Socket::ReadBuffer::ReadBuffer()
    : data_(new char[kInitialReadBufferCapacity]),
      capacity_(kInitialReadBufferCapacity) {}

// The CHECK aborts on a capacity below the filled bytes, which would otherwise be lost; only bytes
// [0, offset) are copied into the new block.
void V2Socket::ReadBuffer::SetCapacity(size_t capacity) {
  CHECK(capacity >= offset_);
  if (capacity == capacity_) return;
  std::unique_ptr<char[]> data(new char[capacity]);
  if (offset_ > 0) std::memcpy(data.get(), data_.get(), offset_);
  data_ = std::move(data);
  capacity_ = capacity;
}

// --- V2Socket::WriteQueue ----------------------------------------------------

void V2Socket::WriteQueue::Append(std::string frame) {
  // The frame is taken over as it is unless the pending string already owns
  // room for it (kept from an earlier burst, see PrepareNextWrite): then
  // copying it there keeps that room, where a move would free it and the
  // next burst would grow a new string again.
  if (pending_.empty() && pending_.capacity() < frame.size()) {
    // The string's buffer comes along with the move, so a first frame costs no copy.
    pending_ = std::move(frame);
  } else {
    pending_.append(frame);
  }
}

void V2Socket::WriteQueue::PrepareNextWrite() {
  if (in_flight_left() > 0) return;
  // The emptied in-flight string becomes the new pending one, keeping its
  // allocation for the frames that follow.
  in_flight_.swap(pending_);
  // Clearing leaves the swapped-in string empty even if the old in-flight string was never
  // cleared.
  pending_.clear();
  position_ = 0;
}

// Example: with 100 bytes in flight, Consume(40) sets position_ to 40, leaving 60; Consume(60)
// then clears in_flight_ and resets position_, so PrepareNextWrite can swap.
void V2Socket::WriteQueue::Consume(size_t n) {
  CHECK(n <= in_flight_left());
  if (n == in_flight_left()) {
    in_flight_.clear();
    position_ = 0;
  } else {
    position_ += n;
  }
}

void V2Socket::WriteQueue::Reset() {
  pending_.clear();
  in_flight_.clear();
  position_ = 0;
}

// --- V2Socket ----------------------------------------------------------------

V2Socket::V2Socket(Delegate* delegate, const std::string& id_prefix,
                   const std::string& peer_address,
                   std::unique_ptr<net::StreamSocket> stream_socket)
    : FramedSocket(delegate, id_prefix),
      peer_address_(peer_address),
      stream_socket_(std::move(stream_socket)) {
  CHECK(stream_socket_ != nullptr);
}

V2Socket::~V2Socket() = default;

std::string V2Socket::peer_address() const { return peer_address_; }

void V2Socket::StartReading() {
  CHECK(stream_socket_ != nullptr);
  // Every frame starts with its 4-byte length header.
  DoReadLoop(static_cast<int>(kFrameHeaderSize));
}

void V2Socket::DoReadLoop(int bytes_to_read) {
  if (closing_) {
    LOG(INFO) << "Stop reading on pending closed socket";
    return;
  }
  // A negative bytes_to_read (an error from ProcessReadResult) skips this check and the loop
  // below, ending reading quietly.
  if (bytes_to_read >= 1 && !stream_socket_) {
    LOG(ERROR) << "Underlying StreamSocket has been closed: id=" << id();
    return;
  }
  int budget = kMaxReadsOrWritesPerTurn;
  while (bytes_to_read >= 1 && budget > 0) {
    size_t wanted = static_cast<size_t>(bytes_to_read);
    if (wanted > read_buffer_.free_space()) {
      // Grows to exactly what the next read needs. Example: capacity 128, 4 header bytes filled,
      // header says 1000: capacity becomes 1004.
      read_buffer_.SetCapacity(read_buffer_.offset() + wanted);
    }
    // Each read asks for at most the bytes still missing, so the offset lands exactly on the
    // header's end and on the frame's end, as ProcessReadResult relies on.
    int result = stream_socket_->Read(
        read_buffer_.end(), bytes_to_read,
        base::BindWeak(weak_factory_.GetWeakPtr(),
                       net::CompletionOnceCallback(
                           [this](int rv) { OnReadCompleted(rv); })));
    // The read completes later in OnReadCompleted, which resumes this loop.
    if (result == net::ERR_IO_PENDING) return;
    bytes_to_read = ProcessReadResult(result);
    // The socket is gone; touching any member here would be a use after free.
    if (bytes_to_read == kDestroyed) return;
    --budget;
  }
  // The budget ran out with bytes still wanted: resume in a posted task rather than starving other
  // work.
  if (bytes_to_read >= 1) {
    PostTask(FROM_HERE,
             base::BindWeak(weak_factory_.GetWeakPtr(), [this, bytes_to_read] {
               DoReadLoop(bytes_to_read);
             }));
  }
}

void V2Socket::OnReadCompleted(int result) {
  if (closing_) {
    LOG(INFO) << "Stop reading on pending closed socket";
    return;
  }
  int bytes_to_read = ProcessReadResult(result);
  if (bytes_to_read == kDestroyed) return;
  DoReadLoop(bytes_to_read);
}

int V2Socket::ProcessReadResult(int result) {
  // Close and OnMessage reach the delegate, which may destroy this socket.
  base::WeakPtr<V2Socket> alive = weak_factory_.GetWeakPtr();
  // A zero-byte read is end of stream.
  if (result == 0 || result == net::ERR_CONNECTION_CLOSED) {
    Close(CloseReason::CLOSED_BY_PEER);
    return alive ? net::ERR_CONNECTION_CLOSED : kDestroyed;
  }
  if (result < 0) {
    LOG(ERROR) << "Vorn V2 Socket connection is aborted: id=" << id()
               << ", error=" << result;
    // Dropping queued writes lets MaybeFinishClose close at once, as it waits for an empty queue.
    write_queue_.Reset();
    Close(CloseReason::ABORTED_BY_PEER);
    return alive ? result : kDestroyed;
  }
  read_buffer_.set_offset(read_buffer_.offset() + static_cast<size_t>(result));
  size_t offset = read_buffer_.offset();
  if (offset < kFrameHeaderSize) {
    return static_cast<int>(kFrameHeaderSize - offset);
  }
  // Example: header bytes 00 00 01 00 decode to N = 256, so 256 body bytes are read next; N = 0 or
  // N > 65536 closes the socket.
  if (offset == kFrameHeaderSize) {
    uint32_t n = DecodeFrameHeader(read_buffer_.data());
    body_length_ = static_cast<int32_t>(n);
    if (IsValidFrameBodyLength(n)) return static_cast<int>(n);
    LOG(ERROR) << "Message exceeds maximum length. Closing this socket: id="
               << id() << ", len=" << body_length_;
    Close(CloseReason::INVALID_MESSAGE);
    return alive ? net::ERR_MSG_TOO_BIG : kDestroyed;
  }
  size_t body_read = offset - kFrameHeaderSize;
  size_t body_length = static_cast<size_t>(body_length_);
  if (body_read < body_length) {
    return static_cast<int>(body_length - body_read);
  }

  VornMessage message;
  if (!ParseFrameBody(read_buffer_.data() + kFrameHeaderSize, body_length,
                      &message)) {
    LOG(ERROR) << "Invalid message from socket: id=" << id();
    Close(CloseReason::INVALID_MESSAGE);
    return alive ? net::ERR_UNEXPECTED : kDestroyed;
  }
  // The message is built on the stack and only lent to the delegate for this call.
  delegate()->OnMessage(this, message);
  if (!alive) return kDestroyed;
  // The delegate closed the socket meanwhile: read nothing more, even while
  // queued bytes keep the stream socket open.
  if (!stream_socket_ || closing_) return net::ERR_CONNECTION_CLOSED;
  // Runs before the offset is reset, since the policy measures this frame's size (header plus
  // body).
  UpdateReadBufferAfterFrame();
  read_buffer_.set_offset(0);
  return static_cast<int>(kFrameHeaderSize);
}

void V2Socket::UpdateReadBufferAfterFrame() {
  size_t half = read_buffer_.capacity() / 2;
  // A frame over half the capacity shows the buffer is needed; the count restarts.
  if (read_buffer_.offset() > half) {
    small_message_count_ = 0;
  } else if (small_message_count_ >= 3) {
    read_buffer_.SetCapacity(half);
    small_message_count_ = 1;
  } else {
    ++small_message_count_;
  }
}

void V2Socket::SendMessage(const VornMessage& message) {
  if (!stream_socket_ || closing_) {
    LOG(ERROR) << "Write message on socket already closed: id=" << id();
    return;
  }
  std::string frame;
  size_t body_length = 0;
  switch (BuildFrame(message, &frame, &body_length)) {
    case FrameBuildResult::kOk:
      break;
    case FrameBuildResult::kEncodeFailed:
      LOG(ERROR) << "Invalid message from local: " << message.source_id();
      return;
    case FrameBuildResult::kBodyTooLong:
      LOG(ERROR) << "Dropping V2 message with invalid length: "
                 << "payload_len=" << body_length << ", socket_id=" << id()
                 << ", source_id=" << message.source_id()
                 << ", destination_id=" << message.destination_id();
      return;
  }
  // The check comes before appending, so the queue can exceed 1 MiB by up to one frame (65540
  // bytes).
  if (write_queue_.full()) {
    LOG(ERROR) << "Writing buffer is full: size=" << write_queue_.size();
    return;
  }
  if (write_queue_.empty()) {
    write_queue_.Append(std::move(frame));
    // Starts the write loop by faking a write of 0 bytes; the first real write happens inside this
    // call.
    OnWriteCompleted(net::OK);
  } else {
    write_queue_.Append(std::move(frame));
  }
}

void V2Socket::OnWriteCompleted(int result) {
  if (result == net::ERR_IO_PENDING) return;
  if (!stream_socket_) {
    LOG(ERROR) << "Underlying StreamSocket has been closed: id=" << id();
    return;
  }
  int budget = kMaxReadsOrWritesPerTurn;
  while (true) {
    if (budget == 0) {
      // The unprocessed result travels with the task, so it is accounted for there rather than
      // lost.
      PostTask(FROM_HERE,
               base::BindWeak(weak_factory_.GetWeakPtr(),
                              [this, result] { OnWriteCompleted(result); }));
      return;
    }
    if (result == net::ERR_CONNECTION_CLOSED) {
      write_queue_.Reset();
      Close(CloseReason::CLOSED_BY_PEER);
      return;
    }
    if (result < 0) {
      LOG(ERROR) << "Vorn V2 Socket connection is aborted: id=" << id()
                 << ", error=" << result;
      write_queue_.Reset();
      Close(CloseReason::ABORTED_BY_PEER);
      return;
    }
    write_queue_.Consume(static_cast<size_t>(result));
    // A drained queue is what a pending Close waits for.
    if (write_queue_.empty()) {
      if (closing_) MaybeFinishClose();
      return;
    }
    --budget;
    // After a partial write nothing is swapped; the next write resumes from position_ in the same
    // string.
    write_queue_.PrepareNextWrite();
    result = stream_socket_->Write(
        write_queue_.data(), static_cast<int>(write_queue_.in_flight_left()),
        base::BindWeak(weak_factory_.GetWeakPtr(),
                       net::CompletionOnceCallback(
                           [this](int rv) { OnWriteCompleted(rv); })));
    if (result == net::ERR_IO_PENDING) return;
  }
}

void V2Socket::Close(CloseReason reason) {
  if (!closing_) {
    closing_ = true;
    // Later calls keep the first reason, which OnClosed reports.
    close_reason_ = reason;
  }
  MaybeFinishClose();
}

void V2Socket::MaybeFinishClose() {
  // A null stream socket means the close already finished, so OnClosed is reported once.
  if (!stream_socket_ || !write_queue_.empty()) return;
  // Reset before the delegate call, which may destroy this socket.
  stream_socket_.reset();
  // Last: the delegate may destroy this socket.
  delegate()->OnClosed(this, close_reason_);
}

}  // namespace receiver
