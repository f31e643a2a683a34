// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/files/path_service.h"

#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace base {
namespace {

using vorn::test::ScopedEnv;

class PathServiceTest : public testing::Test {
 protected:
  // The cache is cleared before and after each test so that no cached answer crosses tests or
  // environments.
  void SetUp() override { PathService::ClearCacheForTesting(); }
  void TearDown() override { PathService::ClearCacheForTesting(); }

  // The answer for `key`, or "<failed>".
  std::string Get(int key) {
    // Starting from "<failed>" means any false return maps to that text, whatever Get left in
    // `path`.
    FilePath path("<failed>");
    return PathService::Get(key, &path) ? path.value() : "<failed>";
  }
};

TEST_F(PathServiceTest, TemporaryDirectoryComesFromTmpdir) {
  ScopedEnv tmpdir("TMPDIR", "/var/tmp/x");
  EXPECT_EQ("/var/tmp/x", Get(DIR_TEMP));
  // A null value unsets TMPDIR. The earlier answer is cached, so the cache is cleared before
  // asking again, which then gives "/tmp".
  ScopedEnv unset("TMPDIR", nullptr);
  PathService::ClearCacheForTesting();
  EXPECT_EQ("/tmp", Get(DIR_TEMP));
}

TEST_F(PathServiceTest, EmptyTmpdirFailsAndSoDoesAHomeThatFallsBackToIt) {
  // An empty TMPDIR is a failure rather than a fallback to /tmp, and the output is left untouched.
  ScopedEnv tmpdir("TMPDIR", "");
  ScopedEnv home("HOME", nullptr);
  FilePath path("unchanged");
  EXPECT_FALSE(PathService::Get(DIR_TEMP, &path));
  EXPECT_EQ("unchanged", path.value());
  // With HOME unset, the home key falls back to the temporary directory, which fails here, so the
  // home key fails too. An empty HOME behaves the same.
  EXPECT_FALSE(PathService::Get(DIR_HOME, &path));
  ScopedEnv empty_home("HOME", "");
  EXPECT_FALSE(PathService::Get(DIR_HOME, &path));
  EXPECT_EQ("unchanged", path.value());
}

TEST_F(PathServiceTest, HomeFallsBackToTheTemporaryDirectory) {
  ScopedEnv tmpdir("TMPDIR", "/scratch");
  {
    ScopedEnv home("HOME", nullptr);
    // An unset or empty HOME yields TMPDIR's value. The cache is cleared between cases because the
    // home answer is cached.
    EXPECT_EQ("/scratch", Get(DIR_HOME));
  }
  PathService::ClearCacheForTesting();
  {
    ScopedEnv home("HOME", "");
    EXPECT_EQ("/scratch", Get(DIR_HOME));
  }
  PathService::ClearCacheForTesting();
  ScopedEnv home("HOME", "/home/op");
  EXPECT_EQ("/home/op", Get(DIR_HOME));
}

TEST_F(PathServiceTest, AnswersAreCachedUntilCleared) {
  ScopedEnv tmpdir("TMPDIR", "/first");
  EXPECT_EQ("/first", Get(DIR_TEMP));
  // The variable is changed without clearing the cache, so the old answer still comes back until
  // ClearCacheForTesting.
  setenv("TMPDIR", "/second", 1);
  EXPECT_EQ("/first", Get(DIR_TEMP));
  PathService::ClearCacheForTesting();
  EXPECT_EQ("/second", Get(DIR_TEMP));
}

TEST_F(PathServiceTest, ParentReferencesAreResolved) {
  vorn::test::ScopedTempDir dir;
  ASSERT_TRUE(dir.valid());
  ASSERT_EQ(0, mkdir(dir.Path("sub").c_str(), 0700));
  ASSERT_EQ(0, symlink(dir.Path("sub").c_str(), dir.Path("link").c_str()));
  // The expectation uses the fully resolved form of the temporary directory, so it matches even if
  // the directory itself lies under a symlink.
  char* real = realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(nullptr, real);
  std::string expected = std::string(real) + "/sub";
  free(real);
  // The link is resolved before ".." applies: link/../sub is dir/sub.
  std::string tmpdir_value = dir.Path("link/../sub");
  ScopedEnv tmpdir("TMPDIR", tmpdir_value.c_str());
  EXPECT_EQ(expected, Get(DIR_TEMP));
  // One that cannot be resolved fails.
  PathService::ClearCacheForTesting();
  // "missing" does not exist, so resolving "missing/.." fails and so does Get, even though the
  // text alone would reduce to the directory.
  std::string missing = dir.Path("missing/..");
  setenv("TMPDIR", missing.c_str(), 1);
  EXPECT_EQ("<failed>", Get(DIR_TEMP));
}

TEST_F(PathServiceTest, ExecutableKeys) {
  std::string exe = Get(FILE_EXE);
  ASSERT_NE("<failed>", exe);
  // The executable key names this test binary. The module key gives the same file, and the
  // directory, module directory and assets keys all give its directory.
  EXPECT_EQ("path_service_test", FilePath(exe).BaseName().value());
  EXPECT_EQ(exe, Get(FILE_MODULE));
  std::string dir = FilePath(exe).DirName().value();
  EXPECT_EQ(dir, Get(DIR_EXE));
  EXPECT_EQ(dir, Get(DIR_MODULE));
  EXPECT_EQ(dir, Get(DIR_ASSETS));
}

TEST_F(PathServiceTest, CurrentDirectoryIsNeverCached) {
  vorn::test::ScopedTempDir dir;
  ASSERT_TRUE(dir.valid());
  std::string before = Get(DIR_CURRENT);
  // Changing directory without clearing the cache still changes the answer.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  char* real = realpath(dir.path().c_str(), nullptr);
  EXPECT_EQ(real, Get(DIR_CURRENT));
  free(real);
  // The test returns to the starting directory so that later tests run where they began.
  ASSERT_EQ(0, chdir(before.c_str()));
  EXPECT_EQ(before, Get(DIR_CURRENT));
}

TEST_F(PathServiceTest, KeysBelowOneFail) {
  // Zero and negative keys fail.
  EXPECT_EQ("<failed>", Get(0));
  EXPECT_EQ("<failed>", Get(-3));
}

}  // namespace
}  // namespace base
