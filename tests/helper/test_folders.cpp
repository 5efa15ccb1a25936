// The program's folders under the home folder, where dialogs start, and loading, saving and
// removing text files without losing the previous file.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_size_limit.h"
#include "helper/folders.h"
#include "helper/remount.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using enviroment::special_folder;

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int count_entries(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

TEST(Folders, FolderPathsFromHome) {
    TempFolder home;
    ScopedEnv env("HOME", home.path().string());
    const struct {
        special_folder folder;
        fs::path expected;
    } cases[] = {
        {special_folder::root_dir, "/"},
        {special_folder::config_dir, home.path() / ".config"},
        {special_folder::local_data_dir, home.path() / ".local/share"},
        {special_folder::system_data_dir, "/usr/share"},
        {special_folder::user_data_dir, home.path() / ".local/share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enviroment::get_folder_path(c.folder), c.expected) << static_cast<int>(c.folder);
    }
    // Nothing is created.
    EXPECT_FALSE(fs::exists(home.path() / ".config"));
}

TEST(Folders, HomeIsReadOnEveryCall) {
    {
        ScopedEnv env("HOME", std::string("/first"));
        EXPECT_EQ(enviroment::get_folder_path(special_folder::config_dir), "/first/.config");
    }
    ScopedEnv env("HOME", std::string("/second"));
    EXPECT_EQ(enviroment::get_folder_path(special_folder::config_dir), "/second/.config");
}

TEST(Folders, HomeWithTrailingSeparatorGivesNoDoubleSeparator) {
    ScopedEnv env("HOME", std::string("/home/user/"));
    EXPECT_EQ(enviroment::get_folder_path(special_folder::config_dir).string(),
              "/home/user/.config");
}

TEST(Folders, ADialogStartsInAnExistingFolderNeverInAFileName) {
    TempFolder scratch;
    const fs::path home = scratch.path() / "home";
    fs::create_directories(home / "pictures");
    write_file(home / "pictures" / "shot.png", "x");
    ScopedEnv env("HOME", home.string());
    const struct {
        fs::path remembered;
        fs::path start;
    } cases[] = {
        {home / "pictures", home / "pictures"},
        // A folder that is not there (yet): its nearest existing parent, not a file "share".
        {home / ".local" / "share", home},
        {home / "pictures" / "2024" / "may", home / "pictures"},
        // A file: the folder it lies in.
        {home / "pictures" / "shot.png", home / "pictures"},
        {home / "pictures" / "." / ".." / "pictures", home / "pictures"},
        {"/", "/"},
        // Nothing of it exists below the root, it is relative, or there is none: home.
        {"/caliqo-no-such-folder/a/b", home},
        {"~/.local/share", home},
        {"", home},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper::dialog_start_folder(c.remembered), c.start) << c.remembered;
    }
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(helper::dialog_start_folder(""), fs::path("/"));
}

TEST(Folders, UnknownFolderThrows) {
    for (int value : {0, 6, 27, 40, -1}) {
        try {
            enviroment::get_folder_path(static_cast<special_folder>(value));
            FAIL() << value;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknow folder: enviroment::get_folder_path");
        }
    }
}

// Without a home folder (HOME unset or empty) the home folders lie in a folder that never
// exists: never in the working folder, where files named from them would land wherever the
// program runs.
TEST(Folders, MissingHomeGivesFoldersInAHomeThatNeverExists) {
    for (const std::optional<std::string> home :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv env("HOME", home);
        EXPECT_FALSE(enviroment::home_is_set());
        EXPECT_EQ(enviroment::get_folder_path(special_folder::config_dir), "/nonexistent/.config");
        EXPECT_EQ(enviroment::get_folder_path(special_folder::user_data_dir),
                  "/nonexistent/.local/share");
        EXPECT_EQ(enviroment::get_folder_path(special_folder::root_dir), "/");
    }
    ScopedEnv env("HOME", "/home/someone");
    EXPECT_TRUE(enviroment::home_is_set());
}

class TextFiles : public testing::Test {
protected:
    TempFolder dir;
};

TEST_F(TextFiles, LoadReturnsBytesUnchanged) {
    const std::string bytes("\xEF\xBB\xBF"
                            "a\r\nb\0c\xFF\xFE",
                            10);
    write_file(dir.path() / "f.bin", bytes);
    EXPECT_EQ(helper::load_text_file(dir.path() / "f.bin"), bytes);
}

TEST_F(TextFiles, LoadMissingFileLogsAndReturnsEmpty) {
    LogCapture log;
    const auto path = dir.path() / "missing.json";
    EXPECT_EQ(helper::load_text_file(path), "");
    EXPECT_TRUE(log.contains("info|Failed to load file '" + path.string() + "'")) << log.text();
}

TEST_F(TextFiles, LoadEmptyFileLogsNothing) {
    LogCapture log;
    write_file(dir.path() / "empty", "");
    EXPECT_EQ(helper::load_text_file(dir.path() / "empty"), "");
    EXPECT_EQ(log.text(), "");
}

TEST_F(TextFiles, LoadFolderLogsAndReturnsEmpty) {
    LogCapture log;
    EXPECT_EQ(helper::load_text_file(dir.path()), "");
    EXPECT_TRUE(
        log.contains("Failed to load file '" + dir.path().string() + "': it is not a regular file"))
        << log.text();
}

TEST_F(TextFiles, SaveCreatesAndReplaces) {
    const auto path = dir.path() / "settings.json";
    helper::save_text_file(path, "first version, longer");
    EXPECT_EQ(read_file(path), "first version, longer");
    helper::save_text_file(path, "second");
    EXPECT_EQ(read_file(path), "second");
    helper::save_text_file(path, "");
    EXPECT_EQ(read_file(path), "");
    EXPECT_EQ(count_entries(dir.path()), 1) << "no temporary file may stay behind";
}

TEST_F(TextFiles, SaveIntoMissingFolderThrows) {
    const auto path = dir.path() / "nope" / "f.txt";
    try {
        helper::save_text_file(path, "x");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to open for write : " + path.string());
    }
}

TEST_F(TextFiles, FailedWriteKeepsPreviousFile) {
    const auto path = dir.path() / "settings.json";
    write_file(path, "previous content");

    // Limit the size of written files so that the write fails part way (works as root too).
    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error;
    try {
        helper::save_text_file(path, std::string(4096, 'n'));
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &old_action, nullptr);

    EXPECT_EQ(error, "Failed to write to : " + path.string());
    EXPECT_EQ(read_file(path), "previous content");
    EXPECT_EQ(count_entries(dir.path()), 1) << "the temporary file must be removed";
}

TEST_F(TextFiles, FailedReplaceKeepsTarget) {
    // A folder in the way cannot be replaced by a file.
    const auto path = dir.path() / "occupied";
    fs::create_directory(path);
    write_file(path / "inner", "keep");
    EXPECT_THROW(helper::save_text_file(path, "x"), std::runtime_error);
    EXPECT_EQ(read_file(path / "inner"), "keep");
    EXPECT_EQ(count_entries(dir.path()), 1);
}

TEST_F(TextFiles, SaveKeepsPermissionsAndWritesThroughLinks) {
    const auto real = dir.path() / "real.json";
    write_file(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto link = dir.path() / "link.json";
    fs::create_symlink(real, link);

    helper::save_text_file(link, "new");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// What a link or a name gives in place of a settings file that is not a regular file: a FIFO
// (a write would replace it, a read would wait for a writer), a socket, a device node (a link to
// /dev/null is a common way to throw settings away) and a folder.
struct Node {
    const char* name;
    std::function<bool(const fs::path&)> make; // false: the file system or the user cannot
    fs::file_type type;
};

bool make_socket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

const Node nodes[] = {
    {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo},
    {"socket", make_socket, fs::file_type::socket},
    // The numbers of the machine's zero device, on a node of the test's own.
    {"device",
     [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
     fs::file_type::character},
    {"folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory},
};

TEST_F(TextFiles, WhatIsNotARegularFileIsLeftAsItIsAndTheSaveFailsWithTheReason) {
    helper::take_write_failures();
    for (const Node& node : nodes) {
        for (const bool through_link : {false, true}) {
            SCOPED_TRACE(std::string(node.name) + (through_link ? " through a link" : ""));
            const fs::path target = dir.path() / "nodes" / node.name;
            fs::create_directories(target.parent_path());
            if (!fs::exists(fs::symlink_status(target)) && !node.make(target)) {
                continue; // a device node needs root
            }
            const fs::path settings = dir.path() / "settings";
            fs::create_directories(settings);
            const fs::path file = through_link ? settings / "window_settings.json" : target;
            fs::remove(settings / "window_settings.json");
            if (through_link) {
                fs::create_symlink(target, file);
            }
            const auto before = fs::symlink_status(target).type();
            const int beside_node = count_entries(target.parent_path());
            try {
                helper::save_text_file(file, "{}");
                ADD_FAILURE() << "saved";
            } catch (const helper::write_error& e) {
                EXPECT_EQ(std::string(e.what()), "Failed to open for write : " + file.string());
                EXPECT_EQ(e.failure().path, file);
                EXPECT_EQ(e.failure().reason, "not a regular file");
            }
            EXPECT_EQ(before, node.type);
            EXPECT_EQ(fs::symlink_status(target).type(), node.type);
            EXPECT_EQ(through_link, fs::is_symlink(fs::symlink_status(file)));
            const auto failures = helper::take_write_failures();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].path, file);
            EXPECT_EQ(failures[0].reason, "not a regular file");
            // No temporary file beside the link nor beside the node.
            EXPECT_EQ(count_entries(settings), through_link ? 1 : 0);
            EXPECT_EQ(count_entries(target.parent_path()), beside_node);
        }
    }
}

TEST_F(TextFiles, FailuresKeepTheSystemsReason) {
    helper::take_write_failures();
    const auto path = dir.path() / "settings.json";
    try {
        const FileSizeLimit full(0);
        helper::save_text_file(path, "bytes");
        ADD_FAILURE() << "saved";
    } catch (const helper::write_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to write to : " + path.string());
        EXPECT_EQ(e.failure().reason, "File too large");
    }
    const auto failures = helper::take_write_failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].reason, "File too large");
}

// Settings names that are links which lead nowhere. A dangling link names the file to make: it is
// written through the link, which stays. Links that lead round in a loop (in the name or in its
// folders) are left as they are, and the save fails with the system's reason.
TEST_F(TextFiles, ALinkToAMissingFileIsWrittenThroughAndALoopIsLeftAndTold) {
    const fs::path settings = dir.path() / "settings";
    const fs::path targets = dir.path() / "targets";
    fs::create_directories(settings);
    fs::create_directories(targets);
    const std::string loop = "Too many levels of symbolic links";
    const struct {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links; // (link, what it points to)
        fs::path file;                                    // the name saved to
        fs::path written;                                 // the file made; empty: none
        std::string reason;                               // of the failure; empty: saved
    } cases[] = {
        {"dangling, absolute",
         {{settings / "a.json", targets / "a.json"}},
         settings / "a.json",
         targets / "a.json",
         ""},
        {"dangling, relative to its folder",
         {{settings / "b.json", "../targets/b.json"}},
         settings / "b.json",
         targets / "b.json",
         ""},
        {"dangling at the end of a chain",
         {{settings / "c.json", settings / "c2.json"}, {settings / "c2.json", "../targets/c.json"}},
         settings / "c.json",
         targets / "c.json",
         ""},
        {"dangling into a missing folder",
         {{settings / "d.json", targets / "missing" / "d.json"}},
         settings / "d.json",
         "",
         "No such file or directory"},
        {"a loop of two",
         {{settings / "e.json", "e2.json"}, {settings / "e2.json", "e.json"}},
         settings / "e.json",
         "",
         loop},
        {"a link to itself", {{settings / "f.json", "f.json"}}, settings / "f.json", "", loop},
        {"a loop in the folder",
         {{settings / "looping", "looping"}},
         settings / "looping" / "g.json",
         "",
         loop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, to] : c.links) {
            fs::create_symlink(to, link);
        }
        const int beside_links = count_entries(settings);
        const int beside_targets = count_entries(targets);
        helper::take_write_failures();
        std::string reason;
        try {
            helper::save_text_file(c.file, "{}");
        } catch (const helper::write_error& e) {
            EXPECT_EQ(std::string(e.what()), "Failed to open for write : " + c.file.string());
            EXPECT_EQ(e.failure().path, c.file);
            reason = e.failure().reason;
        }
        EXPECT_EQ(reason, c.reason);
        const auto failures = helper::take_write_failures();
        EXPECT_EQ(failures.size(), c.reason.empty() ? 0u : 1u);
        if (!c.reason.empty() && failures.size() == 1) {
            EXPECT_EQ(failures[0].path, c.file);
            EXPECT_EQ(failures[0].reason, c.reason);
        }
        // Every link is left as it was.
        for (const auto& [link, to] : c.links) {
            const bool still_a_link = fs::is_symlink(fs::symlink_status(link));
            EXPECT_TRUE(still_a_link) << link;
            if (still_a_link) {
                EXPECT_EQ(fs::read_symlink(link), to) << link;
            }
        }
        EXPECT_EQ(count_entries(settings), beside_links);
        if (c.written.empty()) {
            EXPECT_EQ(count_entries(targets), beside_targets);
        } else {
            EXPECT_EQ(read_file(c.written), "{}");
            EXPECT_EQ(helper::load_text_file(c.file), "{}");
            EXPECT_EQ(count_entries(targets), beside_targets + 1) << "no temporary file stays";
        }
    }
}

// Sets the time a file (a link itself, not what it names) was last written.
void set_written(const fs::path& path, std::chrono::system_clock::time_point when) {
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    const timespec time{static_cast<time_t>(since_epoch / 1000000000),
                        static_cast<long>(since_epoch % 1000000000)};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A process that ended while it saved (killed, crashed) leaves its temporary file in the data
// folder; the start removes those nobody has written to for minutes and whose process is gone.
// One written to lately may be a save in progress of another instance, whose process ids mean
// nothing here (a container or a sandbox sharing the home folder); any other folder is the
// user's, and a save there removes nothing.
TEST_F(TextFiles, OnlyOldLeftoverTemporariesInTheDataFolderAreRemoved) {
    using namespace std::chrono_literals;
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getpid());
    const std::string init = "1"; // runs as long as the machine does

    const fs::path data = dir.path() / "data";
    const fs::path images = dir.path() / "images";
    fs::create_directories(data);
    fs::create_directories(images);
    const auto now = std::chrono::system_clock::now();
    const auto old = now - helper::leftover_temporary_age - 1min;
    const auto lately = now - helper::leftover_temporary_age + 1min;
    const struct {
        fs::path folder;
        std::string name;
        std::chrono::system_clock::time_point written;
        bool removed;
    } files[] = {
        // Saves cut short long ago.
        {data, ".window_settings.json.tmp" + ended + "_0", old, true},
        {data, ".A (1).json.tmp" + ended + "_17", old, true},
        // Written to lately or just now: a save in progress, whatever its process id says.
        {data, ".window_settings.json.tmp" + ended + "_1", lately, false},
        {data, ".configuration.json.tmp" + ended + "_2", now, false},
        // Processes that run.
        {data, ".window_settings.json.tmp" + running + "_3", old, false},
        {data, ".window_settings.json.tmp" + init + "_0", old, false},
        // Not of the shape.
        {data, "window_settings.json", old, false},
        {data, ".window_settings.json", old, false},
        {data, ".tmp" + ended + "_0", old, false}, // no name before the mark
        {data, ".x.tmp" + ended, old, false},      // no number after the process
        {data, ".x.tmp" + ended + "_1a", old, false},
        {data, "x.tmp" + ended + "_1", old, false}, // not hidden
        // Another folder, where saves happen too: the user's files, whatever their shape.
        {images, ".Image_0.png.tmp" + ended + "_0", old, false},
        {images, ".holiday.jpg.tmp" + ended + "_4", now, false},
    };
    for (const auto& f : files) {
        write_file(f.folder / f.name, "keep");
        set_written(f.folder / f.name, f.written);
    }
    // Of the shape, old, but no file.
    const fs::path folder_leftover = data / (".folder.tmp" + ended + "_2");
    const fs::path link_leftover = data / (".link.tmp" + ended + "_4");
    fs::create_directory(folder_leftover);
    fs::create_symlink(data / "window_settings.json", link_leftover);
    set_written(folder_leftover, old);
    set_written(link_leftover, old);

    helper::remove_leftover_temporaries(data);
    helper::save_text_file(images / "Image_1.png", "png");
    helper::save_text_file(data / "configuration.json", "{}");

    for (const auto& f : files) {
        SCOPED_TRACE(f.folder.filename() / f.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(f.folder / f.name)), !f.removed);
        if (!f.removed) {
            EXPECT_EQ(read_file(f.folder / f.name), "keep");
        }
    }
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder_leftover)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link_leftover)));
    EXPECT_EQ(read_file(data / "window_settings.json"), "keep");
}

TEST_F(TextFiles, RelativeVariantsUseRecordedFolders) {
    const auto resources = dir.path() / "data";
    const auto store = dir.path() / "store";
    fs::create_directory(resources);
    fs::create_directory(store);
    write_file(resources / "dark-theme.txt", "style");

    helper::setup_directory_paths(resources, store);
    EXPECT_EQ(helper::get_resource_directory(), resources);
    EXPECT_EQ(helper::load_resource_text_file("dark-theme.txt"), "style");

    helper::save_propstore_text_file("a.json", "{}");
    EXPECT_EQ(read_file(store / "a.json"), "{}");
    EXPECT_EQ(helper::load_propstore_text_file("a.json"), "{}");

    // An absolute path replaces the recorded folder.
    write_file(dir.path() / "abs.txt", "absolute");
    EXPECT_EQ(helper::load_resource_text_file(dir.path() / "abs.txt"), "absolute");
}

TEST_F(TextFiles, WriteTestInExistingStoreFolder) {
    const auto store = dir.path() / "store";
    fs::create_directory(store);
    helper::set_need_filesystem_rw_lock(true);
    helper::setup_directory_paths(dir.path(), store);
    EXPECT_TRUE(fs::exists(store / "write-test"));
    EXPECT_EQ(fs::file_size(store / "write-test"), 0u);
    EXPECT_FALSE(helper::need_filesystem_rw_lock());
}

TEST_F(TextFiles, MissingStoreFolderIsNotCreated) {
    const auto store = dir.path() / "absent";
    helper::set_need_filesystem_rw_lock(false);
    helper::setup_directory_paths(dir.path(), store);
    EXPECT_FALSE(fs::exists(store));
    EXPECT_FALSE(helper::need_filesystem_rw_lock());
}

TEST_F(TextFiles, FailedWriteTestWithoutReadOnlyFileSystemNeedsNoRemount) {
    // A "folder" that is a plain file: the write test fails with ENOTDIR, not EROFS.
    const auto store = dir.path() / "plain-file";
    write_file(store, "");
    helper::set_need_filesystem_rw_lock(false);
    helper::setup_directory_paths(dir.path(), store);
    EXPECT_FALSE(helper::need_filesystem_rw_lock());
}

TEST_F(TextFiles, RemoveFile) {
    helper::set_need_filesystem_rw_lock(false);
    const auto path = dir.path() / "gone";
    write_file(path, "x");
    helper::remove_file(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NO_THROW(helper::remove_file(path)); // missing file is no error
    fs::create_directory(dir.path() / "full");
    write_file(dir.path() / "full" / "x", "x");
    EXPECT_THROW(helper::remove_file(dir.path() / "full"), fs::filesystem_error);
}

} // namespace
