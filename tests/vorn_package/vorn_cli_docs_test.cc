// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// vorn_cli_docs (VORN_CLI_DOCS) dates the page from SOURCE_DATE_EPOCH, whole
// seconds from 0 up; any other value fails the generation.

#include <cstdlib>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace {

// Each case runs the binary with SOURCE_DATE_EPOCH set to one text and checks the exit code and
// the page written from an input that holds only @DATE@.
TEST(VornCliDocsTest, DatesThePageFromSourceDateEpoch) {
  const char* docs = getenv("VORN_CLI_DOCS");
  ASSERT_NE(nullptr, docs) << "VORN_CLI_DOCS must name vorn_cli_docs";
  test::ScopedTempDir dir;
  ASSERT_TRUE(dir.valid() && test::WriteFile(dir.Path("page.in"), "@DATE@\n"));
  // Every run writes the same output path, so each read of page sees only the latest run.
  auto run = [&](const char* epoch) {
    return test::RunChild(
        {{docs, "man", dir.Path("page.in"), dir.Path("page"), "1.0"},
         {{"SOURCE_DATE_EPOCH", epoch}}});
  };
  // 86399 is the last second of the first 86400-second day, so it still gives 1970-01-01.
  // 1797163200 is 20800.5 days, so the time of day is dropped and only the date is kept.
  for (const auto& [epoch, date] : {std::pair{"0", "1970-01-01\n"},
                                    {"86399", "1970-01-01\n"},
                                    {"1797163200", "2026-12-13\n"}}) {
    EXPECT_EQ(0, run(epoch).exit_code) << epoch;
    EXPECT_EQ(date, test::ReadFile(dir.Path("page"))) << epoch;
  }
  // Rejected values: a sign, empty text, trailing junk, a leading blank and a 20-digit number.
  // Each must exit 1 and print the one message.
  for (const char* epoch : {"-1", "", "12x", " 5", "99999999999999999999"}) {
    const test::ChildResult result = run(epoch);
    EXPECT_EQ(1, result.exit_code) << epoch;
    EXPECT_NE(std::string::npos,
              result.err.find("SOURCE_DATE_EPOCH is not a number of seconds"))
        << "SOURCE_DATE_EPOCH=\"" << epoch << "\": " << result.err;
  }
}

}  // namespace
}  // namespace vorn
