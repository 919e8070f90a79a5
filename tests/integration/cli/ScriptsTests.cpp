// The README's commands on a machine where packages are missing and the user is neither root nor has sudo.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../unit/platform/TestSupport.h"
#include "host/platform/Files.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void Tool(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

// A user without sudo gets the su command that installs what is missing, and is told to run the same command
// again; nothing is built meanwhile.
TEST(Scripts, WithoutRootOrSudoTheDemoSaysHowToInstallAndToRunItAgain) {
    const host::testing::TempDir scratch;
    const fs::path bin = scratch.Path() / "bin";
    fs::create_directories(bin);
    Tool(bin, "id", "echo 1000");
    Tool(bin, "sudo", "exit 1");
    Tool(bin, "dpkg-query", "exit 1");  // nothing is installed
    Tool(bin, "cmake", "echo built > '" + (scratch.Path() / "cmake-ran").string() + "'");
    const fs::path repo = fs::path(ORBILAN_RESOURCE_DIR).parent_path();
    const std::string errFile = (scratch.Path() / "err.txt").string();
    const std::string command = "PATH='" + bin.string() + ":/usr/bin:/bin' bash '" + (repo / "scripts/demo.sh").string() +
                                "' >/dev/null 2>'" + errFile + "' </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = host::ReadTextFile(errFile).value_or("");
    EXPECT_THAT(err, HasSubstr("needs root (this user has no sudo)"));
    EXPECT_THAT(err, HasSubstr("  su -c \"apt-get update && apt-get install -y build-essential cmake "));
    EXPECT_THAT(err, HasSubstr(" xvfb xauth\"\n"));
    EXPECT_THAT(err, HasSubstr("then run the same command again: bash scripts/demo.sh\n"));
    EXPECT_FALSE(fs::exists(scratch.Path() / "cmake-ran"));
}

}  // namespace
}  // namespace orbilan
