// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/at_exit.h"

#include <string>

#include "base/files/file_path.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Inner-scope callbacks run last-registered first: "c" runs first, "d" (registered while "c" runs)
// runs next and still before "b". Closing the inner scope gives "cdb". "e" is registered after
// that, so it goes to the outer manager and runs before the earlier "a", which gives "cdbea".
TEST(AtExitTest, CallbacksRunLastRegisteredFirst) {
  std::string order;
  {
    AtExitManager outer;
    // Only the outer manager is alive here, so "a" belongs to it and runs last of all.
    AtExitManager::RegisterCallback([&] { order += "a"; });
    {
      AtExitManager inner;
      AtExitManager::RegisterCallback([&] { order += "b"; });
      AtExitManager::RegisterCallback([&] {
        order += "c";
        // The expected "cdb" shows that this late registration is run by the inner manager, which
        // is still unwinding, and not by the outer one.
        AtExitManager::RegisterCallback([&] { order += "d"; });
      });
    }
    EXPECT_EQ("cdb", order);
    // The inner manager is gone, so this callback lands on the outer manager and runs before "a".
    AtExitManager::RegisterCallback([&] { order += "e"; });
  }
  EXPECT_EQ("cdbea", order);
}

TEST(AtExitDeathTest, RegisteringWithoutAScopeIsACheckFailure) {
  // No AtExitManager is alive in this test, so registering must end the process; the empty pattern
  // accepts any death message.
  EXPECT_DEATH(AtExitManager::RegisterCallback([] {}), "");
}

TEST(FilePathTest, AppendJoinsWithOneSeparator) {
  EXPECT_EQ("name", FilePath(".").Append("name").value());
  EXPECT_EQ("name", FilePath("").Append("name").value());
  EXPECT_EQ("/tmp/name", FilePath("/tmp/").Append("name").value());
  // Any number of trailing separators collapses to the single one the join adds.
  EXPECT_EQ("/tmp/name", FilePath("/tmp//").Append("name").value());
  EXPECT_EQ("/tmp/name", FilePath("/tmp").Append("name").value());
  EXPECT_EQ("/name", FilePath("/").Append("name").value());
  EXPECT_EQ("/tmp", FilePath("/tmp").Append("").value());
  // The component is five bytes with a NUL at index 2, and only the bytes before the NUL are
  // appended.
  EXPECT_EQ("/tmp/na",
            FilePath("/tmp").Append(std::string("na\0me", 5)).value());
}

TEST(FilePathTest, BaseAndDirectoryNames) {
  EXPECT_EQ("process.json",
            FilePath("/opt/vorn/process.json").BaseName().value());
  EXPECT_EQ("/opt/vorn", FilePath("/opt/vorn/process.json").DirName().value());
  EXPECT_EQ("plain", FilePath("plain").BaseName().value());
  // A path with no separator has "." as its directory.
  EXPECT_EQ(".", FilePath("plain").DirName().value());
  EXPECT_EQ("/", FilePath("/root").DirName().value());
  // The constructor also stops at the first NUL, so "a\0b" keeps only "a".
  EXPECT_EQ("a", FilePath(std::string("a\0b", 3)).value());
}

}  // namespace
}  // namespace base
