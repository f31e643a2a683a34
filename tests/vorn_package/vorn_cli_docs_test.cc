// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// vorn_cli_docs's build date: SOURCE_DATE_EPOCH, when set, must be a whole
// number of seconds from 0 up; anything else fails the generation instead of
// dating the page at random. VORN_CLI_DOCS names the program.

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace {

struct EpochCase {
  const char* epoch;
  const char* date;  // the page's date, or nullptr when the value is refused
};

TEST(VornCliDocsTest, DatesThePageFromSourceDateEpoch) {
  const char* docs = getenv("VORN_CLI_DOCS");
  ASSERT_NE(nullptr, docs) << "VORN_CLI_DOCS must name vorn_cli_docs";
  test::ScopedTempDir dir;
  ASSERT_TRUE(dir.valid());
  ASSERT_TRUE(test::WriteFile(dir.Path("page.in"), "@DATE@\n"));
  const EpochCase cases[] = {
      {"0", "1970-01-01"},
      {"86399", "1970-01-01"},
      {"1797163200", "2026-12-13"},
      {"-1", nullptr},
      {"", nullptr},
      {"12x", nullptr},
      {" 5", nullptr},
      {"99999999999999999999", nullptr},
  };
  for (const EpochCase& c : cases) {
    SCOPED_TRACE(std::string("SOURCE_DATE_EPOCH=\"") + c.epoch + "\"");
    test::ChildOptions options;
    options.argv = {docs, "man", dir.Path("page.in"), dir.Path("page"), "1.0"};
    options.env = {{"SOURCE_DATE_EPOCH", c.epoch}};
    test::ChildResult result = test::RunChild(options);
    if (c.date != nullptr) {
      EXPECT_EQ(0, result.exit_code) << result.err;
      EXPECT_EQ(std::string(c.date) + "\n", test::ReadFile(dir.Path("page")));
    } else {
      EXPECT_EQ(1, result.exit_code);
      EXPECT_NE(std::string::npos,
                result.err.find("SOURCE_DATE_EPOCH is not a number of seconds"))
          << result.err;
    }
  }
}

}  // namespace
}  // namespace vorn
