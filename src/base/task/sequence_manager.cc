// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/task/sequence_manager.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/logging/logging.h"

namespace base {

SequenceManager::SequenceManager(MessagePump* pump)
    : pump_(pump),
      queue_(std::make_shared<TaskQueue>(kDefaultQueueName)),
      task_runner_(std::make_shared<SingleThreadTaskRunner>(queue_)) {
  CHECK(pump_ != nullptr);
  queue_->SetPumpToWake(pump_);
}

SequenceManager::~SequenceManager() { queue_->Shutdown(); }

MessagePump::Delegate::NextWorkInfo SequenceManager::DoWork() {
  NextWorkInfo info;
  // Inside a nested kDefault loop, no task runs and no delayed time is reported, so the pump waits
  // only for descriptor events.
  if (!application_tasks_allowed_) return info;  // wait for I/O only

  // At most one ready task runs per call, and did_work asks the pump to call again. The next run
  // time is read after the task, because the task may have posted more.
  std::optional<PendingTask> task = queue_->TakeReadyTask(TimeTicks::Now());
  if (task) {
    std::move(task->task).Run();
    info.did_work = true;
  }
  info.delayed_run_time = queue_->NextRunTime(TimeTicks::Now());
  return info;
}

bool SequenceManager::DoIdleWork() {
  // This is where RunUntilIdle and QuitWhenIdle take effect: once the pump finds no work, the
  // innermost loop is quit.
  if (ShouldQuitWhenIdle()) QuitInnermostLoop();
  return false;
}

void SequenceManager::Run(bool application_tasks_allowed) {
  // The flag is saved and restored so that a nested kDefault Run(false) inside a task does not
  // leave the outer loop unable to run tasks after the nested loop returns.
  const bool outer_allowed = application_tasks_allowed_;
  application_tasks_allowed_ = application_tasks_allowed;
  pump_->Run(this);
  application_tasks_allowed_ = outer_allowed;
}

void SequenceManager::Quit() { pump_->Quit(); }

}  // namespace base
