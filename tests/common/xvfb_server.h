#pragma once

// A private X server for tests that need a display: Xvfb picks a free display number itself
// (-displayfd), so several test runs on one machine never collide, and DISPLAY points at it
// for the lifetime of the object.
//
//   XvfbServer xvfb;                 // starts Xvfb, sets DISPLAY
//   ASSERT_TRUE(xvfb.running()) << xvfb.error();

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    // Xvfb reports its display within a fifth of a second, within three on a busy machine.
    explicit XvfbServer(const std::string& screen = "1024x768x24", int timeoutMs = 120000) {
        int fds[2];
        if (::pipe(fds) != 0) {
            error_ = "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server goes with the test process, also when that one crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() == 1) {
                ::_exit(127);
            }
            ::close(fds[0]);
            // Quiet.
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            error_ = "fork failed";
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.empty() || number.back() != '\n') {
            if (::poll(&p, 1, timeoutMs) <= 0) {
                break;
            }
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) {
                break;
            }
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty() || number.back() != '\n') {
            error_ = "Xvfb did not report a display (is it installed?)";
            stop();
            return;
        }
        number.pop_back();
        display_ = ":" + number;
        if (const char* old = std::getenv("DISPLAY")) {
            previousDisplay_ = old;
        }
        hadDisplay_ = std::getenv("DISPLAY") != nullptr;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }

    ~XvfbServer() {
        if (!display_.empty()) {
            if (hadDisplay_) {
                ::setenv("DISPLAY", previousDisplay_.c_str(), 1);
            } else {
                ::unsetenv("DISPLAY");
            }
        }
        stop();
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};
