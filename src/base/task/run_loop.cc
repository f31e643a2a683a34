// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/task/run_loop.h"

#include "base/logging/logging.h"
#include "base/task/location.h"

namespace base {

namespace {

// The current thread's delegate, or null.
thread_local RunLoop::Delegate* g_delegate = nullptr;

}  // namespace

RunLoop::Delegate::Delegate() = default;

RunLoop::Delegate::~Delegate() {
  // Destroying a delegate while any RunLoop is still running on it is a check failure. The
  // thread-local is cleared only if it still points here, so an unregistered delegate leaves
  // another delegate's registration alone.
  CHECK(active_run_loops_.empty());
  if (bound_ && g_delegate == this) g_delegate = nullptr;
}

bool RunLoop::Delegate::ShouldQuitWhenIdle() const {
  return !active_run_loops_.empty() &&
         active_run_loops_.back()->quit_when_idle_;
}

void RunLoop::Delegate::QuitInnermostLoop() {
  if (!active_run_loops_.empty()) active_run_loops_.back()->Quit();
}

void RunLoop::RegisterDelegateForCurrentThread(Delegate* delegate) {
  CHECK(delegate != nullptr);
  CHECK(!delegate->bound_);
  CHECK(g_delegate == nullptr);
  delegate->bound_ = true;
  g_delegate = delegate;
}

// The thread's delegate and runner are captured now. Run, Quit and QuitWhenIdle later check that
// g_delegate still equals delegate_, and quit closures use the runner to reach this thread.
RunLoop::RunLoop(Type type)
    : delegate_(g_delegate),
      type_(type),
      origin_task_runner_(ThreadTaskRunnerHandle::IsSet()
                              ? ThreadTaskRunnerHandle::Get()
                              : nullptr) {
  CHECK(delegate_ != nullptr);
}

RunLoop::~RunLoop() { CHECK(!running_); }

void RunLoop::Run() {
  CHECK(g_delegate == delegate_);
  CHECK(!running_);
  // When Quit came before Run, this returns without touching the stack or the pump, and
  // quit_called_ stays set.
  if (quit_called_) return;

  running_ = true;
  delegate_->active_run_loops_.push_back(this);
  // Example: the outermost Run makes the stack size 1, so nested is false and tasks run. A
  // kDefault loop run from inside a task makes it 2, so Run(false) serves only descriptor
  // callbacks.
  const bool nested = delegate_->active_run_loops_.size() > 1;
  delegate_->Run(!nested || type_ == Type::kNestableTasksAllowed);
  // Every loop nested inside this one has popped itself before the delegate's Run returns, so this
  // loop is back on top.
  CHECK(delegate_->active_run_loops_.back() == this);
  delegate_->active_run_loops_.pop_back();
  running_ = false;

  // An outer loop asked to quit while this one ran: its Quit could not stop
  // the pump then, so it happens now.
  if (!delegate_->active_run_loops_.empty() &&
      delegate_->active_run_loops_.back()->quit_called_) {
    delegate_->Quit();
  }
}

void RunLoop::RunUntilIdle() {
  quit_when_idle_ = true;
  Run();
}

void RunLoop::Quit() {
  CHECK(g_delegate == delegate_);
  quit_called_ = true;
  // Only the innermost running loop can stop the pump. An outer loop only records quit_called_,
  // which the nested loop's Run acts on after it pops.
  if (running_ && delegate_->active_run_loops_.back() == this) {
    delegate_->Quit();
  }
}

void RunLoop::QuitWhenIdle() {
  CHECK(g_delegate == delegate_);
  quit_when_idle_ = true;
}

void RunLoop::ProxyToTaskRunner(
    const std::shared_ptr<SingleThreadTaskRunner>& runner,
    const WeakPtr<RunLoop>& weak, void (RunLoop::*quit)()) {
  // A null runner is treated like the loop's own thread. Otherwise the weak pointer is
  // dereferenced only inside the posted task, on the loop's thread.
  if (runner != nullptr && !runner->BelongsToCurrentThread()) {
    // The weak reference is checked only on the loop's own thread.
    runner->PostTask(Location("ProxyToTaskRunner", __FILE__, __LINE__),
                     BindWeak(weak, [weak, quit] { (weak.get()->*quit)(); }));
    return;
  }
  // A destroyed loop gives a null weak pointer here, so the call does nothing.
  if (RunLoop* loop = weak.get()) (loop->*quit)();
}

RepeatingClosure RunLoop::QuitClosure() {
  // The closure holds copies of the runner and the weak pointer, so it may outlive the loop; each
  // call goes through ProxyToTaskRunner.
  return [runner = origin_task_runner_, weak = weak_factory_.GetWeakPtr()] {
    ProxyToTaskRunner(runner, weak, &RunLoop::Quit);
  };
}

}  // namespace base
