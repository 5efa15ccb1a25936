// A workspace of many measured objects in the whole program: loading an objects file through
// Measure > Load, the first live-view frame that shows the objects, the memory they take and
// closing the program, for 20,000, 100,000 and 260,000 line objects and one polygon of 850,000
// points.
//
// The program runs as it does for the user (Qt application context, main window, model,
// controller, the OpenGL live view of the simulated 1920x1080 colour camera) under a private
// Xvfb with Mesa's software OpenGL. The load dialog answers with the generated file; everything
// else is the program's own path.
//   load         Measure > Load: reading, parsing and placing the objects (GUI thread)
//   first frame  from the end of the load to the end of the first overlay drawn after it, which
//                makes every object's label
//   memory       resident memory after that frame minus before the load, and again after 30
//                more frames (what the program keeps while it shows them)
//   close        from the window's close to the end of the process (the settings saved, the
//                workspaces and their labels released)
// Each case runs in a process of its own. The time and memory per object should stay about the
// same from the smallest case to the largest.
//
//   build/bench/bench_measure_objects [case ...]   (cases: lines20000 lines100000 lines260000
//                                                   polygon850000; default all)

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QTimer>

#include "app/plugin_manager.h"
#include "app/plugins/measure/plugin_measure.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtMainView.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "helper/text.h"
#include "process_usage.h"
#include "program_bench.h"
#include "program_run.h"
#include "temp_folder.h"
#include "xvfb_server.h"

namespace {

using process_usage::monotonic_seconds;
using process_usage::resident_mb;

struct Case {
    std::string name;
    int lines = 0;         // line objects
    int polygonPoints = 0; // or one polygon of this many points
};

const std::vector<Case> cases = {
    {"lines20000", 20000, 0},
    {"lines100000", 100000, 0},
    {"lines260000", 260000, 0},
    {"polygon850000", 0, 850000},
};

// An objects file with the program's keys, for a 1920x1080 image: line objects spread over the
// image, or one polygon around its centre, written without spaces and with coordinates of two
// decimals (the program's own file of 260,000 lines is some 220 MB).
void writeObjectsFile(const Case& c, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    const auto point = [&](double x, double y) {
        std::fprintf(out, "{\"x\":%.2f,\"y\":%.2f}", x, y);
    };
    const auto relative = [&](double x, double y) {
        std::fprintf(out, "{\"x\":%.6f,\"y\":%.6f}", x / 1920.0, y / 1080.0);
    };
    const auto object = [&](int type, const std::vector<std::pair<double, double>>& points) {
        std::fprintf(out, "{\"type\":%d,\"points\":[", type);
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::fputs(i ? "," : "", out);
            point(points[i].first, points[i].second);
        }
        std::fputs("],\"relativePoints\":[", out);
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::fputs(i ? "," : "", out);
            relative(points[i].first, points[i].second);
        }
        std::fputs("],\"appearance\":{\"edgeColor\":-16745780,\"edgeOverColor\":-65536,"
                   "\"edgeSize\":5,\"lineColor\":-1,\"lineWidth\":1.0}}",
                   out);
    };
    std::fputs("{\"objects\":[", out);
    unsigned seed = 1;
    const auto next = [&seed](double range) {
        seed = seed * 1103515245u + 12345u;
        return range * static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (int i = 0; i < c.lines; ++i) {
        std::fputs(i ? "," : "", out);
        object(1, {{next(1920), next(1080)}, {next(1920), next(1080)}});
    }
    if (c.polygonPoints > 0) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < c.polygonPoints; ++i) {
            const double a = 2.0 * M_PI * i / c.polygonPoints;
            const double r = 400.0 + 100.0 * std::sin(50.0 * a);
            points.emplace_back(960.0 + r * std::cos(a), 540.0 + r * std::sin(a));
        }
        object(3, points);
    }
    std::fputs("]}", out);
    std::fclose(out);
}

// The program's context with a load dialog that answers with the generated file.
class BenchContext : public application::qt_context {
public:
    bool loadFileDialog(const std::wstring&, const std::wstring&, application::FileFilters,
                        std::wstring& path, std::wstring&) override {
        path = helper::utf8_to_wstring(objectsFile.string());
        return true;
    }
    void restartApplication(int, char**) override {}
    std::filesystem::path objectsFile;
};

// Drawn after every other plug-in: notes when an overlay of the live view was complete.
class OverlayProbe : public app::Plugin::PluginBase {
public:
    OverlayProbe() : PluginBase(nullptr) {}
    void onLoad() override {}
    void onClose() override {}
    void renderOverlay(app::ILiveView* view, zor_imagesource::DeviceID, zorgx::Graphics*) override {
        if (view) {
            ++overlays;
        }
    }
    std::atomic<long> overlays{0};
};

// One case in this process. Prints "<load s> <first frame s> <memory MB> <memory MB 30 frames
// later> <close start>", the last a monotonic time the parent subtracts from the end of the
// process.
int run_one(const Case& c) {
    program_bench::use_build_tree();
    ::setenv("OVIX_SIM_CAMERAS", "OVX-Z2000C,47110001,usb,bggr@1920x1080@15,no-auto", 1);

    TempFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    save_program_configuration("OVX-Z2000C - usb (47110001)", 0.45, home.path());
    auto context = std::make_shared<BenchContext>();
    context->objectsFile = home.path() / "objects.clqo";
    writeObjectsFile(c, context->objectsFile);
    context->init(application::name());
    application::set_context(context);

    double load = -1;
    double firstFrame = -1;
    double memory = 0;
    double memoryLater = 0;
    double closeStart = 0;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            auto probe = std::make_shared<OverlayProbe>();
            app::PluginManager::addPlugin(probe);
            std::shared_ptr<app::PluginMeasure> measure;
            for (const auto& plugin : app::PluginManager::plugins()) {
                if (auto m = std::dynamic_pointer_cast<app::PluginMeasure>(plugin)) {
                    measure = m;
                }
            }
            // The camera open and its live view showing frames.
            const bool shown =
                measure && program_bench::pump_until([&] { return probe->overlays > 3; }, 60000);
            if (shown) {
                program_bench::pump(500);
                const double before = resident_mb();
                const double start = monotonic_seconds();
                measure->loadObjects();
                const double loaded = monotonic_seconds();
                load = loaded - start;
                const long overlays = probe->overlays;
                if (program_bench::pump_until([&] { return probe->overlays > overlays; },
                                              3600000)) {
                    firstFrame = monotonic_seconds() - loaded;
                    memory = resident_mb() - before;
                    const long first = probe->overlays;
                    program_bench::pump_until([&] { return probe->overlays >= first + 30; },
                                              3600000);
                    memoryLater = resident_mb() - before;
                }
            }
            closeStart = monotonic_seconds();
            window->close();
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };
    run_program(context);
    std::printf("%.3f %.3f %.1f %.1f %.6f\n", load, firstFrame, memory, memoryLater, closeStart);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--case") {
        for (const auto& c : cases) {
            if (c.name == argv[2]) {
                return run_one(c);
            }
        }
        return 2;
    }
    std::vector<Case> chosen;
    for (int i = 1; i < argc; ++i) {
        for (const auto& c : cases) {
            if (c.name == argv[i]) {
                chosen.push_back(c);
            }
        }
    }
    if (chosen.empty()) {
        chosen = cases;
    }
    XvfbServer xvfb("1600x1000x24");
    if (!xvfb.running()) {
        std::fprintf(stderr, "bench_measure_objects: %s\n", xvfb.error().c_str());
        return 1;
    }
    std::printf("%-14s %7s %7s %7s %6s %6s %7s | %7s %7s %7s %7s %7s\n", "case", "objects", "load",
                "frame", "MB", "MB 30", "close", "load", "frame", "kB", "kB 30", "close");
    std::printf("%-14s %7s %7s %7s %6s %6s %7s | %7s %7s %7s %7s %7s\n", "", "", "s", "s", "",
                "frames", "s", "µs/obj", "µs/obj", "/obj", "/obj", "µs/obj");
    std::fflush(stdout);
    for (const auto& c : chosen) {
        int out[2];
        if (::pipe(out) != 0) {
            return 1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl("/proc/self/exe", argv[0], "--case", c.name.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const double ended = monotonic_seconds();
        double load = -1;
        double frame = -1;
        double memory = 0;
        double memoryLater = 0;
        double closeStart = 0;
        // The child's last line holds the figures; the program may have logged before it.
        const auto last = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
        const std::string figures = last == std::string::npos ? text : text.substr(last + 1);
        if (std::sscanf(figures.c_str(), "%lf %lf %lf %lf %lf", &load, &frame, &memory,
                        &memoryLater, &closeStart) != 5 ||
            frame < 0) {
            std::printf("%-14s failed (status %d)\n", c.name.c_str(), status);
            continue;
        }
        const double close = ended - closeStart;
        const int count = c.lines > 0 ? c.lines : c.polygonPoints;
        const double per = 1.0 / count;
        std::printf("%-14s %7d %7.2f %7.2f %6.0f %6.0f %7.2f | %7.1f %7.1f %7.2f %7.2f %7.1f\n",
                    c.name.c_str(), count, load, frame, memory, memoryLater, close,
                    1e6 * load * per, 1e6 * frame * per, 1024.0 * memory * per,
                    1024.0 * memoryLater * per, 1e6 * close * per);
        std::fflush(stdout);
    }
    std::printf("(per object: per line object, or per point of the polygon)\n");
    return 0;
}
