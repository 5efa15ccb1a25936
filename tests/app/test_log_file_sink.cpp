// The log file's sink: a file that cannot be opened or written sends its lines to the fallback
// stream instead of stopping the program or losing them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/log_file_sink.h"
#include "fifo_guard.h"
#include "file_size_limit.h"
#include "helper/folders.h"
#include "temp_folder.h"

namespace {

// A stream whose text the test reads back; a pipe, which no file size limit applies to.
class PipeStream {
public:
    PipeStream() {
        int ends[2];
        if (::pipe(ends) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_end = ends[0];
        stream = ::fdopen(ends[1], "w");
    }
    ~PipeStream() {
        if (stream) {
            std::fclose(stream);
        }
        ::close(read_end);
    }
    // Everything written so far; the stream is closed.
    std::string text() {
        std::fclose(stream);
        stream = nullptr;
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_end, buffer, sizeof buffer)) > 0;) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }

    std::FILE* stream = nullptr;

private:
    int read_end = -1;
};

std::shared_ptr<spdlog::logger> loggerWith(std::shared_ptr<spdlog::sinks::sink> sink) {
    auto logger = std::make_shared<spdlog::logger>("test", std::move(sink));
    logger->set_pattern("%l %v");
    return logger;
}

TEST(LogFileSink, AFileThatCannotBeOpenedSendsEveryLineToTheFallback) {
    TempFolder folder;
    // A regular file where the log's folder should be: nothing can be made under it, as in a
    // read-only data folder.
    helper::save_text_file(folder.path() / "data", "not a folder");
    const auto log_file = folder.path() / "data" / "log.txt";
    PipeStream fallback;
    std::shared_ptr<spdlog::sinks::sink> sink;
    ASSERT_NO_THROW(sink =
                        application::make_log_file_sink(log_file, 1024 * 1024, 3, fallback.stream));
    const auto logger = loggerWith(sink);
    logger->info("first");
    logger->error("second");
    logger->flush();
    const std::string text = fallback.text();
    EXPECT_NE(text.find("The log file " + log_file.string() + " cannot be written"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("info first\n"), std::string::npos) << text;
    EXPECT_NE(text.find("error second\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(log_file));
}

// The log's folder is the data folder, which the sink never makes: where the program may not
// make it (no home folder), nothing at all is made.
TEST(LogFileSink, AFileInAMissingFolderMakesNoFolder) {
    TempFolder folder;
    const auto log_file = folder.path() / "home" / ".config" / "data" / "log.txt";
    PipeStream fallback;
    const auto logger =
        loggerWith(application::make_log_file_sink(log_file, 1024 * 1024, 3, fallback.stream));
    logger->warn("told");
    logger->flush();
    const std::string text = fallback.text();
    EXPECT_NE(text.find("The log file " + log_file.string() +
                        " cannot be written (No such file or directory)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("warning told\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "home"));
}

// A FIFO named like the log (a common way to watch a log), itself or through a link, and a link
// to a device node: the log is never opened there, so the start neither waits for a reader nor
// writes into a device; the lines go to the fallback, which is told why once, and the node
// stays as it was.
TEST(LogFileSink, AFifoOrADeviceInTheLogsPlaceIsLeftAloneAndTheLinesGoToTheFallback) {
    using namespace std::chrono_literals;
    const struct {
        const char* name;
        bool fifo;         // else a device node (root only)
        bool through_link; // log.txt is a link to the node
    } cases[] = {
        {"FIFO", true, false},
        {"link to a FIFO", true, true},
        {"link to a device", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto node = folder.path() / "nodes" / "node";
        std::filesystem::create_directories(node.parent_path());
        // The numbers of the machine's zero device, on a node of the test's own.
        const dev_t zero = makedev(1, 5);
        if (c.fifo) {
            ASSERT_TRUE(make_fifo(node));
        } else if (::mknod(node.c_str(), S_IFCHR | 0600, zero) != 0) {
            continue; // a device node needs root
        }
        const auto log_file = folder.path() / "log.txt";
        if (c.through_link) {
            std::filesystem::create_symlink(node, log_file);
        } else {
            std::filesystem::rename(node, log_file);
        }
        const auto node_file = c.through_link ? node : log_file;

        PipeStream fallback;
        // Before, the open waited for a reader of the FIFO: it runs on a thread of its own, and
        // one that waits is freed again by a reader and fails the test.
        const bool returned = returns_without_waiting_for_a_reader(
            node_file,
            [&] {
                const auto logger = loggerWith(
                    application::make_log_file_sink(log_file, 1024 * 1024, 3, fallback.stream));
                logger->info("first");
                logger->warn("second");
                logger->flush();
            },
            60s);
        EXPECT_TRUE(returned) << "the log's open waited for a reader of the FIFO";
        const std::string text = fallback.text();
        EXPECT_NE(text.find("The log file " + log_file.string() +
                            " cannot be written (not a regular file): log lines go to standard "
                            "error.\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("info first\n"), std::string::npos) << text;
        EXPECT_NE(text.find("warning second\n"), std::string::npos) << text;

        struct stat status {};
        ASSERT_EQ(::lstat(node_file.c_str(), &status), 0);
        if (c.fifo) {
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        } else {
            EXPECT_TRUE(S_ISCHR(status.st_mode));
            EXPECT_EQ(status.st_rdev, zero);
        }
        EXPECT_EQ(c.through_link, std::filesystem::is_symlink(log_file));
        // Nothing was rotated or made beside it.
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(folder.path() / "log.1.txt")));
    }
}

TEST(LogFileSink, LinesAFullDiskDoesNotTakeGoToTheFallback) {
    TempFolder folder;
    const auto log_file = folder.path() / "log.txt";
    PipeStream fallback;
    const auto logger =
        loggerWith(application::make_log_file_sink(log_file, 1024 * 1024, 3, fallback.stream));
    logger->info("kept in the file");
    logger->flush();
    const auto size = std::filesystem::file_size(log_file);
    {
        FileSizeLimit full(size);
        logger->info("one");
        logger->warn("two");
        logger->flush();
        logger->info("three");
        logger->flush();
    }
    const std::string text = fallback.text();
    EXPECT_NE(text.find("The log file " + log_file.string() + " cannot be written"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("kept in the file"), std::string::npos) << "the file holds it";
    for (const char* line : {"info one\n", "warning two\n", "info three\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_EQ(helper::load_text_file(log_file), "info kept in the file\n");
}

} // namespace
