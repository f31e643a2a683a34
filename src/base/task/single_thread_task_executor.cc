// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/task/single_thread_task_executor.h"

#include <utility>

#include "base/logging/logging.h"

namespace base {

namespace {

// The I/O pump of the current thread's executor, or null.
thread_local MessagePumpLibevent* g_io_pump = nullptr;

// MessagePumpType has only IO. Any other value falls out of the switch to null, and a null pump
// from MessagePumpLibevent::Create is passed on as well.
std::unique_ptr<MessagePumpLibevent> CreatePump(MessagePumpType type) {
  switch (type) {
    case MessagePumpType::IO:
      return MessagePumpLibevent::Create();
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SingleThreadTaskExecutor> SingleThreadTaskExecutor::Create(
    MessagePumpType type) {
  // This is checked before any pump exists, so a second executor on a thread fails here rather
  // than during the constructor's registrations.
  CHECK(g_io_pump == nullptr && !ThreadTaskRunnerHandle::IsSet());
  std::unique_ptr<MessagePumpLibevent> pump = CreatePump(type);
  // Create returns null here instead of reaching the private constructor, which ends the process
  // on a null pump.
  if (pump == nullptr) return nullptr;
  return std::unique_ptr<SingleThreadTaskExecutor>(
      new SingleThreadTaskExecutor(type, std::move(pump)));
}

SingleThreadTaskExecutor::SingleThreadTaskExecutor(MessagePumpType type)
    : SingleThreadTaskExecutor(type, CreatePump(type)) {}

SingleThreadTaskExecutor::SingleThreadTaskExecutor(
    MessagePumpType type, std::unique_ptr<MessagePumpLibevent> pump)
    : type_(type), pump_(std::move(pump)) {
  if (pump_ == nullptr) {
    LOG(FATAL) << "Cannot create the event loop";
  }
  CHECK(pump_ != nullptr);
  // Order matters. The manager is created and registered as this thread's RunLoop delegate. Then
  // the handle is installed, whose constructor checks that the runner belongs to this thread.
  // g_io_pump is set last, enabling CurrentIOThread.
  sequence_manager_ = std::make_unique<SequenceManager>(pump_.get());
  RunLoop::RegisterDelegateForCurrentThread(sequence_manager_.get());
  runner_handle_ = std::make_unique<ThreadTaskRunnerHandle>(
      sequence_manager_->task_runner());
  CHECK(g_io_pump == nullptr);
  g_io_pump = pump_.get();
}

SingleThreadTaskExecutor::~SingleThreadTaskExecutor() {
  // Queued tasks are destroyed first, while the pump and the thread's runner
  // still exist: their destructors may stop watches or post (which fails).
  sequence_manager_->default_task_queue()->Shutdown();
  // After the handle goes, ThreadTaskRunnerHandle::IsSet is false on this thread. The manager is
  // destroyed next, and g_io_pump is cleared before the pump it points to is destroyed.
  runner_handle_.reset();
  sequence_manager_.reset();
  g_io_pump = nullptr;
  pump_.reset();
}

bool CurrentIOThread::IsSet() { return g_io_pump != nullptr; }

// The result is a small wrapper around the raw pump pointer, valid until the executor's destructor
// resets pump_.
CurrentIOThread CurrentIOThread::Get() {
  CHECK(g_io_pump != nullptr);
  return CurrentIOThread(g_io_pump);
}

bool CurrentIOThread::WatchFileDescriptor(
    int fd, bool persistent, MessagePumpLibevent::Mode mode,
    MessagePumpLibevent::FdWatchController* controller,
    MessagePumpLibevent::FdWatcher* watcher) {
  return pump_->WatchFileDescriptor(fd, persistent, mode, controller, watcher);
}

}  // namespace base
