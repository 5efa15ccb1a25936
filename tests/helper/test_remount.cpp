// Remounting a read-only root or boot file system around a file operation, through a command
// runner the tests replace; nothing is ever remounted.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "helper/folders.h"
#include "helper/remount.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

using Argv = std::vector<std::string>;

// Builds the exact argument vector expected at the runner: sudo and mount by absolute path, with
// the mode joined into one option. For example, mode "ro" with "/boot" gives "-o", "remount,ro",
// "/boot".
Argv remount_argv(const std::string& mode, const std::string& mount_point) {
    return {"/usr/bin/sudo", "/usr/bin/mount", "-o", "remount," + mode, mount_point};
}

// Replaces the command runner for one test: records every command and answers with the
// queued results (success with status 0 when none is queued). Never runs anything.
class FakeRunner : public testing::Test {
protected:
    // Installs the recording lambda and keeps the runner it replaces so TearDown can put it back.
    // The flag is cleared so each test starts with the guards inactive, whatever ran before.
    void SetUp() override {
        previous_ = linux::set_command_runner([this](const Argv& argv) {
            commands.push_back(argv);
            if (results.empty()) {
                return linux::exec_result{true, 0};
            }
            // Queued results are used front to back. A test queuing {A, B} gets A for its first
            // command and B for its second, and every command after that gets the default success.
            auto r = results.front();
            results.erase(results.begin());
            return r;
        });
        helper::set_need_filesystem_rw_lock(false);
    }
    // Restores the saved runner and clears the flag again, so a test that set the flag leaves no
    // remounting to later tests.
    void TearDown() override {
        linux::set_command_runner(previous_);
        helper::set_need_filesystem_rw_lock(false);
    }

    std::vector<Argv> commands;
    std::vector<linux::exec_result> results;

private:
    linux::command_runner previous_;
};

// With the flag false, neither guard issues a command when it is built or when it is destroyed.
TEST_F(FakeRunner, GuardsDoNothingWithoutTheFlag) {
    { helper::filesys_rw_raii guard; }
    { helper::bootsys_rw_raii guard; }
    EXPECT_TRUE(commands.empty());
}

TEST_F(FakeRunner, RootGuardRemountsReadWriteThenReadOnly) {
    helper::set_need_filesystem_rw_lock(true);
    {
        helper::filesys_rw_raii guard;
        // The rw remount has already run while the guard is alive, before any work the guard
        // encloses.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], remount_argv("rw", "/"));
    }
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], remount_argv("ro", "/"));
}

TEST_F(FakeRunner, BootGuardUsesBootMountPoint) {
    helper::set_need_filesystem_rw_lock(true);
    { helper::bootsys_rw_raii guard; }
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], remount_argv("rw", "/boot"));
    EXPECT_EQ(commands[1], remount_argv("ro", "/boot"));
}

// Three result shapes must each make the root guard's constructor throw: a started process with a
// non-zero status, a process that never started, and one ended by a signal. A constructor that
// throws leaves no object to destroy, so no ro command can follow.
TEST_F(FakeRunner, FailedRemountThrowsAndSkipsReadOnly) {
    helper::set_need_filesystem_rw_lock(true);
    const struct {
        const char* label;
        linux::exec_result result;
    } failures[] = {
        {"non-zero exit", {true, 1}},
        {"not started", {false, ENOENT}},
        {"killed", {false, 9}},
    };
    for (const auto& f : failures) {
        commands.clear();
        results = {f.result};
        try {
            helper::filesys_rw_raii guard;
            ADD_FAILURE() << f.label << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Failed to make filesystem rw") << f.label;
        }
        EXPECT_EQ(commands.size(), 1u) << f.label << ": no remount to ro may follow";
    }
    commands.clear();
    results = {{true, 1}};
    // The boot guard follows the same rule when a single non-zero status is queued.
    EXPECT_THROW(helper::bootsys_rw_raii guard, std::runtime_error);
    EXPECT_EQ(commands.size(), 1u);
}

// The second queued result, status 32, answers the ro remount at the end of the scope. The failure
// on that path is swallowed, so leaving the scope does not throw.
TEST_F(FakeRunner, FailureOnExitIsIgnored) {
    helper::set_need_filesystem_rw_lock(true);
    results = {{true, 0}, {true, 32}};
    EXPECT_NO_THROW({ helper::filesys_rw_raii guard; });
    EXPECT_EQ(commands.size(), 2u);
}

// Calls remount_filesystem directly while the flag is still false, so this function issues
// commands regardless of the flag. It returns true only for status 0, and only the success writes
// a trace line.
TEST_F(FakeRunner, RemountResultAndLog) {
    LogCapture log;
    results = {{true, 0}, {true, 1}};
    EXPECT_TRUE(linux::remount_filesystem("/boot", linux::remount_mode::read_only));
    EXPECT_FALSE(linux::remount_filesystem("/boot", linux::remount_mode::read_write));
    EXPECT_EQ(commands[0], remount_argv("ro", "/boot"));
    EXPECT_EQ(commands[1], remount_argv("rw", "/boot"));
    EXPECT_EQ(log.text(), "trace|Succeeded in remounting '/boot' with 'ro'\n");

    commands.clear();
    // Both helpers act on "/" and, with the queue now empty, receive the default success.
    EXPECT_TRUE(linux::make_filesys_rw());
    EXPECT_TRUE(linux::make_filesys_ro());
    EXPECT_EQ(commands, (std::vector<Argv>{remount_argv("rw", "/"), remount_argv("ro", "/")}));
}

// remove_file brackets the deletion with the root guard: first rw, then the deletion, then ro.
TEST_F(FakeRunner, RemoveFileRunsInsideTheGuard) {
    TempFolder dir;
    const auto path = dir.path() / "victim";
    std::ofstream(path) << "x";
    helper::set_need_filesystem_rw_lock(true);

    helper::remove_file(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(commands, (std::vector<Argv>{remount_argv("rw", "/"), remount_argv("ro", "/")}));

    // A failed remount removes nothing.
    std::ofstream(path) << "x";
    commands.clear();
    // The queued non-zero status makes the rw remount fail, so remove_file throws and the file is
    // still there.
    results = {{true, 1}};
    EXPECT_THROW(helper::remove_file(path), std::runtime_error);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Only EROFS asks for a remount. Permission, space and missing-path errors, and zero, all return
// false.
TEST(Remount, OnlyReadOnlyFileSystemTriggersRemount) {
    const struct {
        int error;
        bool remount;
    } cases[] = {
        {EROFS, true},   {EACCES, false},  {EPERM, false}, {ENOSPC, false},
        {ENOENT, false}, {ENOTDIR, false}, {0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::write_test_needs_remount(c.error), c.remount) << c.error;
    }
}

// Uses the real runner, not the fake. The first member is false for an empty argument vector and
// for a process killed by a signal, and then the second member holds the signal number. A missing
// program comes back as a run with status 127.
TEST(Remount, ExecSystemRunsArgumentVectorWithoutShell) {
    EXPECT_EQ(linux::exec_system({"/bin/true"}), (linux::exec_result{true, 0}));
    EXPECT_EQ(linux::exec_system({"/bin/false"}), (linux::exec_result{true, 1}));
    // Shell syntax in an argument is passed on literally.
    EXPECT_EQ(linux::exec_system({"/usr/bin/test", "a;b", "=", "a;b"}),
              (linux::exec_result{true, 0}));
    EXPECT_EQ(linux::exec_system({"/nonexistent/program"}), (linux::exec_result{true, 127}));
    EXPECT_EQ(linux::exec_system({}).first, false);
    const auto killed = linux::exec_system({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_FALSE(killed.first);
    EXPECT_EQ(killed.second, 9);
}

} // namespace
