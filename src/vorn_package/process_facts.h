// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// The evidence the identity rule (process_identity.h) weighs, gathered from
// the file system and /proc: the package's program files, where vorn_cli
// itself stands, the emulators binfmt_misc registers, and what /proc tells
// of one process, read through its pin.
//
//   vorn::Viewpoint view;
//   std::string why;
//   if (!vorn::ReadViewpoint(&view, &why)) ...  // no /proc: refuse
//   base::PinnedProcess pin = base::PinnedProcess::Pin(pid);
//   vorn::ProcessFacts facts;
//   switch (vorn::ReadProcessFacts(pin, view, &facts, &why)) {
//     case vorn::Looked::kRead: ...          // judge it
//     case vorn::Looked::kGone: ...          // it has ended
//     case vorn::Looked::kKernelThread: ...  // runs no program
//     case vorn::Looked::kUnknown: ...       // `why` says what failed
//   }
//
// A failure to look is never taken for an end: a process has ended only
// when its pin says so (ESRCH, a pidfd that reads as ready) or /proc shows
// it as a zombie. Everything runs on the calling thread.

#ifndef VORN_VORN_PACKAGE_PROCESS_FACTS_H_
#define VORN_VORN_PACKAGE_PROCESS_FACTS_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/process.h"
#include "vorn_package/package_utils.h"
#include "vorn_package/process_identity.h"

namespace vorn {

// The identity of process.json's entries (each entry's program and
// arguments; a "#!" script is run by the interpreter its first line names),
// with the log wrapper's program (white space trimmed; empty for none).
PackageIdentity MakePackageIdentity(const std::vector<ProcessConfig>& configs,
                                    const base::FilePath& log_wrapper);

// The emulators registered in `folder` (/proc/sys/fs/binfmt_misc on a
// running system): enabled entries whose magic, at offset 0, is an ELF
// header. Entries for scripts and other formats (Python byte code, Java
// archives) run no foreign machine's program and are left out. None when
// the folder cannot be read.
std::vector<Emulator> ReadEmulators(const base::FilePath& folder);

// vorn_cli's own viewpoint: its effective user id, its PID and mount
// namespaces, its program and the registered emulators. False, with the
// reason in `*why`, when /proc cannot tell them.
bool ReadViewpoint(Viewpoint* view, std::string* why);

enum class Looked {
  kRead,          // `*facts` filled (examined or not, see ProcessFacts)
  kGone,          // the pin says the process has ended, or it is a zombie
  kKernelThread,  // a kernel thread: it runs no program
  kUnknown,       // it lives, or may, but /proc could not be read for it;
                  // `*why` says what failed
};

// What /proc tells of the process `pin` holds. The links and namespaces of
// another user's process that the caller may not examine are left out
// (facts->examined false); any other failure is kUnknown unless the pin says
// the process has ended.
Looked ReadProcessFacts(const base::PinnedProcess& pin, const Viewpoint& view,
                        ProcessFacts* facts, std::string* why);

}  // namespace vorn

#endif  // VORN_VORN_PACKAGE_PROCESS_FACTS_H_
