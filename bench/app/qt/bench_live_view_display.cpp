// The live view's displayed frames per second and the program's processor use while it shows
// the simulated 1920x1080 colour camera at 30 and at 60 frames per second.
//
// The whole program runs as it does for the user (Qt application context, main window, model,
// controller, the OpenGL live view) under a private Xvfb with Mesa's software OpenGL, so the
// figures include the drawing on the processor. Displayed frames are the display buffers the
// live view hands over for upload, one per new frame it shows; processor use is this process's
// user and system time over the wall time, in percent of one core, and per displayed frame.
// The software renderer's threads count too: give LP_NUM_THREADS to bound them.
//
//   build/bench/bench_live_view_display [seconds]    (default 10 s per rate)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QTimer>

#include "app/main_model.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtMainView.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "program_bench.h"
#include "program_run.h"
#include "temp_folder.h"
#include "xvfb_server.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace {

std::atomic<long> handed_over{0};

// A display buffer that counts its hand-overs to the GUI thread (each is one shown frame).
class CountingPixelbuffer : public zorgx::OpenGL::Pixelbuffer {
public:
    using Pixelbuffer::Pixelbuffer;
    void unlock() override {
        ++handed_over;
        Pixelbuffer::unlock();
    }
};

class MeasuringContext : public application::qt_context {
public:
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height, int stride,
                                                             zorgx::PixelFormat format) override {
        return std::make_shared<CountingPixelbuffer>(static_cast<unsigned>(width),
                                                     static_cast<unsigned>(height),
                                                     static_cast<unsigned>(stride), format, 0u);
    }
    void restartApplication(int, char**) override {}
};

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

struct Result {
    double camera_fps = 0;
    double displayed_fps = 0;
    double cpu_percent = 0;
};

Result measure(int rate, int seconds) {
    const std::string cameras =
        "OVX-Z2000C,47110001,usb,bggr@1920x1080@" + std::to_string(rate) + ",no-auto";
    ::setenv("OVIX_SIM_CAMERAS", cameras.c_str(), 1);
    TempFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    save_program_configuration("OVX-Z2000C - usb (47110001)", 0.45, home.path());

    auto context = std::make_shared<MeasuringContext>();
    context->init(application::name());
    application::set_context(context);
    Result result;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            std::atomic<long> frames{0};
            context->mainModel()->frame_ready +=
                [&frames](app::IViewBase*, app::VideoDeviceController*,
                          zor_imagesource::image_descriptor) { ++frames; };
            program_bench::pump(3000); // restore, start, warm-up
            const long frames_before = frames;
            const long shown_before = handed_over;
            const double cpu_before = cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            program_bench::pump(seconds * 1000);
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result.camera_fps = (frames - frames_before) / wall;
            result.displayed_fps = (handed_over - shown_before) / wall;
            result.cpu_percent = 100.0 * (cpu_seconds() - cpu_before) / wall;
            window->close();
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };
    run_program(context);
    return result;
}

// One rate per process: the camera stack reads its simulated cameras once per process.
int run_one(int rate, int seconds) {
    program_bench::use_build_tree();
    const Result r = measure(rate, seconds);
    const double cpu_ms_per_frame =
        r.displayed_fps > 0 ? 10.0 * r.cpu_percent / r.displayed_fps : 0.0;
    std::printf("1920x1080 Bayer @ %-4d %14.1f %16.1f %12.0f %16.1f\n", rate, r.camera_fps,
                r.displayed_fps, r.cpu_percent, cpu_ms_per_frame);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--rate") {
        return run_one(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "bench_live_view_display: %s\n", xvfb.error().c_str());
        return 1;
    }
    std::printf("%-22s %14s %16s %12s %16s\n", "camera", "camera fps", "displayed fps", "CPU %",
                "CPU ms a frame");
    std::fflush(stdout);
    for (const int rate : {30, 60}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string r = std::to_string(rate);
            const std::string s = std::to_string(seconds);
            ::execl("/proc/self/exe", argv[0], "--rate", r.c_str(), s.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return 0;
}
