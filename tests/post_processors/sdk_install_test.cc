// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// End-to-end, as an integrator starts: the plug-ins and the vorn-dev files
// installed with `cmake --install` into a temporary prefix and into a
// temporary DESTDIR, then pkg-config on them, and the installed example host
// built with make and run with each plug-in.

#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vorn {
namespace test {
namespace {

using testing::HasSubstr;
using Env = std::vector<std::pair<std::string, std::string>>;

ChildResult RunTool(const std::vector<std::string>& argv, const Env& env = {},
                    const std::string& cwd = "") {
  ChildOptions options;
  options.argv = argv;
  options.env = env;
  options.cwd = cwd;
  options.unset_env = {"VORN_PLUGIN_LOG_LEVEL"};
  ChildResult result = RunChild(options);
  EXPECT_TRUE(result.started) << argv[0];
  return result;
}

std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

class SdkInstallTest : public testing::Test {
 protected:
  // Components runtime (the plug-ins) and dev, into <root>/prefix with that
  // prefix and into <root>/destdir with the prefix /usr.
  static void SetUpTestSuite() {
    root_ = new ScopedTempDir;
    for (const char* component : {"runtime", "dev"}) {
      ChildResult r = RunTool({VORN_CMAKE, "--install", VORN_BUILD_DIR,
                               "--component", component, "--prefix", Prefix()});
      ASSERT_EQ(0, r.exit_code) << r.out << r.err;
      r = RunTool({VORN_CMAKE, "--install", VORN_BUILD_DIR, "--component",
                   component, "--prefix", "/usr"},
                  {{"DESTDIR", root_->Path("destdir")}});
      ASSERT_EQ(0, r.exit_code) << r.out << r.err;
    }
  }
  static void TearDownTestSuite() { delete root_; }

  static std::string Prefix() { return root_->Path("prefix"); }
  static std::string PkgConfigDir(const std::string& prefix) {
    return prefix + "/" VORN_INSTALL_LIBDIR "/pkgconfig";
  }
  // pkg-config's answer for vorn-post-processors from `dir`, system
  // folders included.
  static std::string PkgConfig(const std::string& dir,
                               const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"pkg-config"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("vorn-post-processors");
    const ChildResult r = RunTool(
        argv,
        {{"PKG_CONFIG_PATH", dir}, {"PKG_CONFIG_ALLOW_SYSTEM_CFLAGS", "1"}});
    EXPECT_EQ(0, r.exit_code) << r.err;
    return Chomp(r.out);
  }

  static ScopedTempDir* root_;
  ScopedTempDir dir_;
};

ScopedTempDir* SdkInstallTest::root_ = nullptr;

// The header and the plug-ins where the installed tree has them, or where
// the target system will once the staged tree is installed; the same with
// --define-prefix, which moves a tree pkg-config can relocate. Debian's
// multiarch layout, which it cannot, comes from the file's generator alone.
TEST_F(SdkInstallTest,
       PkgConfigFindsHeaderAndPluginsWithAndWithoutDefinePrefix) {
  const std::string multiarch = root_->Path("multiarch");
  ASSERT_EQ(0, RunTool({VORN_CMAKE,
                        "-DVORN_PC_TEMPLATE=" VORN_SOURCE_DIR
                        "/packaging/vorn-post-processors.pc.in",
                        "-DVORN_PC_OUTPUT=" + multiarch +
                            "/lib/x86_64-linux-gnu/pkgconfig/"
                            "vorn-post-processors.pc",
                        "-DVORN_PC_PREFIX=/usr",
                        "-DVORN_PC_LIBDIR=lib/x86_64-linux-gnu",
                        "-DVORN_PC_INCLUDEDIR=include",
                        "-DVORN_PC_PLUGINDIR=lib/x86_64-linux-gnu/vorn",
                        "-DVORN_PC_VERSION=2.0", "-P",
                        VORN_SOURCE_DIR "/cmake/VornPkgConfigFile.cmake"})
                   .exit_code);
  const bool relocatable =
      std::string(VORN_INSTALL_LIBDIR).find('/') == std::string::npos;
  const std::string staged = root_->Path("destdir") + "/usr";
  const struct {
    std::string pc_dir;
    bool define_prefix;
    std::string root;  // of include/ and the plug-in folder
    std::string plugin_dir;
  } kCases[] = {
      {PkgConfigDir(Prefix()), false, Prefix(), VORN_INSTALL_PLUGIN_DIR},
      {PkgConfigDir(Prefix()), true, Prefix(), VORN_INSTALL_PLUGIN_DIR},
      {PkgConfigDir(staged), false, "/usr", VORN_INSTALL_PLUGIN_DIR},
      {PkgConfigDir(staged), true, relocatable ? staged : "/usr",
       VORN_INSTALL_PLUGIN_DIR},
      {multiarch + "/lib/x86_64-linux-gnu/pkgconfig", false, "/usr",
       "lib/x86_64-linux-gnu/vorn"},
      {multiarch + "/lib/x86_64-linux-gnu/pkgconfig", true, "/usr",
       "lib/x86_64-linux-gnu/vorn"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pc_dir + (c.define_prefix ? " --define-prefix" : ""));
    std::vector<std::string> args = {"--cflags", "--variable=plugindir"};
    if (c.define_prefix) args.push_back("--define-prefix");
    EXPECT_EQ(c.root + "/" + c.plugin_dir, PkgConfig(c.pc_dir, args));
    args.erase(args.begin() + 1);
    EXPECT_EQ("-I" + c.root + "/include", PkgConfig(c.pc_dir, args));
    EXPECT_EQ("2.0", PkgConfig(c.pc_dir, {"--modversion"}));
  }
}

// The example host, as the vorn-dev package installs it, built with make
// and run with each plug-in and one refused configuration.
TEST_F(SdkInstallTest, ExampleHostBuildsWithMakeAndRunsEachPlugin) {
  const std::string examples = dir_.Path("examples");
  ASSERT_EQ(0, RunTool({"cp", "-r", Prefix() + "/share/doc/vorn-dev/examples",
                        examples})
                   .exit_code);
  const Env env = {{"PKG_CONFIG_PATH", PkgConfigDir(Prefix())}};
  const ChildResult made = RunTool({"make", "CXX=" VORN_CXX}, env, examples);
  ASSERT_EQ(0, made.exit_code) << made.out << made.err;
  EXPECT_EQ("", made.err);  // not a warning
#if VORN_SANITIZED
  GTEST_SKIP() << "a plain host cannot load plug-ins built with sanitizers";
#endif
  const struct {
    const char* plugin;
    const char* config;
    int status;
    std::vector<std::string> out, err;  // what each must hold
  } kCases[] = {
      {"governor",
       R"({"onset_volume": 0.6, "clamp_multiplier": 0.5})",
       0,
       {"channel 0: before -9.03 dBFS peak 0.500 from frame 0, after -15.05 "
        "dBFS peak 0.250 from frame 0, gain 0.500\n",
        "channel 1: before -9.03 dBFS peak 0.500 from frame 0, after -15.05 "
        "dBFS peak 0.250 from frame 0, gain 0.500\n"},
       {}},
      {"delay",
       R"({"delay_us": [0, 1000]})",
       0,
       {"latency 0 frames, tail 48 frames\n", "peak 0.500 from frame 48,"},
       {}},
      {"sound_meter",
       R"({"name": "mix"})",
       0,
       {"gain 1.000\nchannel 1:"},
       {"] Power [mix]: -9, -9,  Peak: 0.50, 0.50, \n"}},
      {"governor",
       "{}",
       1,
       {},
       {"example_host: configuration refused: \"onset_volume\" is missing or "
        "not a number\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + c.config);
    const std::string library = PkgConfig(
        PkgConfigDir(Prefix()), {std::string("--variable=") + c.plugin});
    const ChildResult r = RunTool(
        WithEmulator({examples + "/example_host", library, c.config, "0.9"}));
    EXPECT_EQ(c.status, r.exit_code) << r.out << r.err;
    for (const std::string& part : c.out) EXPECT_THAT(r.out, HasSubstr(part));
    for (const std::string& part : c.err) EXPECT_THAT(r.err, HasSubstr(part));
  }
}

}  // namespace
}  // namespace test
}  // namespace vorn
