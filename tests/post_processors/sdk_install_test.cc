// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// As an integrator starts: the plug-ins and vorn-dev's files installed in a
// temporary prefix and DESTDIR, pkg-config on them, and the autopkgtest
// debian/tests/sdk-example (the example host built with make, run) on it.

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace test {
namespace {

class SdkInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* component : {"runtime", "dev"}) {
      for (const auto& [prefix, destdir] :
           {std::pair(dir_.Path("prefix"), std::string()),
            std::pair(std::string("/usr"), dir_.Path("destdir"))}) {
        const ChildResult r =
            RunChild({{VORN_CMAKE, "--install", VORN_BUILD_DIR, "--component",
                       component, "--prefix", prefix},
                      {{"DESTDIR", destdir}}});
        ASSERT_EQ(0, r.exit_code) << r.out << r.err;
      }
    }
  }
  ScopedTempDir dir_;
};

// Where the installed tree has the files, or where the target system will
// once the staged tree is installed; the same with --define-prefix, which
// moves a tree two folders below its prefix (a multiarch one it leaves).
TEST_F(SdkInstallTest, PkgConfigGivesPathsWithAndWithoutDefinePrefix) {
  const std::string staged = dir_.Path("destdir") + "/usr";
  const bool moves =
      std::string(VORN_INSTALL_LIBDIR).find('/') == std::string::npos;
  const struct {
    std::string tree;
    const char* define_prefix;
    std::string root;  // of include/ and the plug-in folder
  } kCases[] = {
      {dir_.Path("prefix"), "", dir_.Path("prefix")},
      {dir_.Path("prefix"), "--define-prefix", dir_.Path("prefix")},
      {staged, "", "/usr"},
      {staged, "--define-prefix", moves ? staged : "/usr"},
  };
  // pkg-config's answers, one a line, blanks at the ends of lines dropped.
  const char* kQueries =
      "for o in '--cflags --variable=plugindir' --cflags --modversion; do "
      "pkg-config $o $0 vorn-post-processors | sed 's/ *$//'; done";
  for (const auto& c : kCases) {
    const ChildResult r = RunChild(
        {{"sh", "-ec", kQueries, c.define_prefix},
         {{"PKG_CONFIG_PATH", c.tree + "/" VORN_INSTALL_LIBDIR "/pkgconfig"},
          {"PKG_CONFIG_ALLOW_SYSTEM_CFLAGS", "1"}}});
    EXPECT_EQ(c.root + "/" VORN_INSTALL_PLUGIN_DIR "\n-I" + c.root +
                  "/include\n2.0\n",
              r.out)
        << c.tree << " " << c.define_prefix << r.err;
  }
}

TEST_F(SdkInstallTest, ExampleHostBuildsWithMakeAndRunsEachPlugin) {
  if (VORN_SANITIZED || VORN_CROSSCOMPILING) {
    GTEST_SKIP() << "a host built with make cannot load these plug-ins";
  }
  const std::string prefix = dir_.Path("prefix");
  ChildOptions options(
      {VORN_SOURCE_DIR "/debian/tests/sdk-example"},
      {{"VORN_DEV_EXAMPLES", prefix + "/share/doc/vorn-dev/examples"},
       {"PKG_CONFIG_PATH", prefix + "/" VORN_INSTALL_LIBDIR "/pkgconfig"},
       {"AUTOPKGTEST_TMP", dir_.path()},
       {"CXX", VORN_CXX}});
  options.unset_env = {"VORN_PLUGIN_LOG_LEVEL"};
  const ChildResult r = RunChild(options);
  EXPECT_EQ(0, r.exit_code) << r.out << r.err;
  EXPECT_EQ("", r.err);
}

}  // namespace
}  // namespace test
}  // namespace vorn
