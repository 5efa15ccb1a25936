// Objects files of many objects as the program saves them: the size of the save, the time and
// peak memory of loading it back, and the memory an undo history of such a workspace keeps.
//   save     Measure > Save: the objects text made and written (bytes, processor seconds)
//   load     Measure > Load of that file: reading, parsing and placing the objects, with the
//            snapshot the load takes (seconds and processor seconds; peak resident memory
//            above the memory before)
//   objects  resident memory the loaded workspace keeps, history included
//   history  30 more snapshots of the loaded workspace, as 30 Deletes with nothing selected
//            take them: resident memory added, and the peak above the memory before
// Each step runs in a process of its own, so that each peak is its own. The memory per object
// should stay about the same from the smallest case to the largest, and the history's growth
// below its bound (1 GiB) plus one objects text.
//
//   build/bench/bench_objects_file [case ...]   (cases: lines100000 lines260000 polygon850000;
//                                                default all)

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "measure/line_objects.h"
#include "measure/polygon_object.h"
#include "measure/workspace.h"
#include "process_usage.h"

namespace {

using process_usage::monotonic_seconds;
using process_usage::resident_mb;
using process_usage::peak_mb;
using process_usage::cpu_seconds;

struct Case {
    std::string name;
    int lines = 0;         // line objects
    int polygonPoints = 0; // or one polygon of this many points
};

const std::vector<Case> cases = {
    {"lines100000", 100000, 0},
    {"lines260000", 260000, 0},
    {"polygon850000", 0, 850000},
};

constexpr float videoWidth = 1920.0f;
constexpr float videoHeight = 1080.0f;

// The workspace of a case as a user makes it on a 1920x1080 image: line objects spread over the
// image with the fractional coordinates a mouse on a zoomed view gives, or one polygon around its
// centre. Objects are put in the list directly: a snapshot per object would measure the history.
void fill(Measure::Workspace& workspace, const Case& c) {
    unsigned seed = 1;
    const auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return range * static_cast<float>((seed >> 8) & 0xFFFFFF) / 16777216.0f;
    };
    std::vector<std::shared_ptr<Measure::VertexObject>> made;
    for (int i = 0; i < c.lines; ++i) {
        made.push_back(std::make_shared<Measure::LineObject>(
            &workspace, Measure::VertexObject::Points{{next(videoWidth), next(videoHeight)},
                                                      {next(videoWidth), next(videoHeight)}}));
    }
    if (c.polygonPoints > 0) {
        Measure::VertexObject::Points points;
        for (int i = 0; i < c.polygonPoints; ++i) {
            const double a = 2.0 * M_PI * i / c.polygonPoints;
            const double r = 400.0 + 100.0 * std::sin(50.0 * a);
            points.push_back({static_cast<float>(960.0 + r * std::cos(a)),
                              static_cast<float>(540.0 + r * std::sin(a))});
        }
        made.push_back(std::make_shared<Measure::PolygonObject>(&workspace, std::move(points)));
    }
    for (auto& object : made) {
        object->storeRelativePositions({videoWidth, videoHeight});
        workspace.objects.push_back(std::move(object));
    }
}

// Child: makes the case's workspace and saves it. Prints "<bytes> <save cpu s>".
int save_case(const Case& c, const std::string& file) {
    Measure::Workspace workspace(nullptr);
    fill(workspace, c);
    const double start = cpu_seconds();
    const bool saved = static_cast<bool>(workspace.saveObjects(file));
    const double seconds = cpu_seconds() - start;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    std::printf("%lld %.3f\n", saved && !error ? static_cast<long long>(bytes) : -1LL, seconds);
    return saved ? 0 : 1;
}

// Child: loads the file into a new workspace and then takes 30 snapshots. Prints "<load s>
// <load cpu s> <load peak MB> <objects MB> <history MB> <history peak MB>", each memory above the
// memory before the load or before the snapshots.
int load_case(const std::string& file) {
    Measure::Workspace workspace(nullptr);
    const double before = resident_mb();
    const double start = monotonic_seconds();
    const double startCpu = cpu_seconds();
    const auto loaded = workspace.loadObjects(file);
    const double seconds = monotonic_seconds() - start;
    const double cpu = cpu_seconds() - startCpu;
    if (!loaded) {
        std::printf("load failed: %s\n", loaded.reason.c_str());
        return 1;
    }
    const double loadPeak = peak_mb() - before;
    const double held = resident_mb();
    for (int i = 0; i < 30; ++i) {
        workspace.saveToStack(nullptr);
    }
    const double history = resident_mb() - held;
    const double historyPeak = peak_mb() - held;
    std::printf("%.3f %.3f %.0f %.0f %.0f %.0f\n", seconds, cpu, loadPeak, held - before, history,
                historyPeak);
    return 0;
}

// Runs this program with the arguments in a child and returns its last line of output.
std::string run_child(const char* self, const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe(out) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const auto& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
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
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    const auto last = text.find_last_of('\n');
    return last == std::string::npos ? text : text.substr(last + 1);
}

} // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    if (argc > 3 && std::string(argv[1]) == "--save") {
        for (const auto& c : cases) {
            if (c.name == argv[2]) {
                return save_case(c, argv[3]);
            }
        }
        return 2;
    }
    if (argc > 2 && std::string(argv[1]) == "--load") {
        return load_case(argv[2]);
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
    char folderName[] = "/tmp/bench_objects_file_XXXXXX";
    if (!::mkdtemp(folderName)) {
        return 1;
    }
    const std::filesystem::path folder = folderName;
    std::printf("%-14s %7s %9s %6s | %6s %6s %6s %7s | %7s %7s\n", "case", "objects", "save",
                "save", "load", "load", "peak", "objects", "history", "peak");
    std::printf("%-14s %7s %9s %6s | %6s %6s %6s %7s | %7s %7s\n", "", "", "MB", "cpu s", "s",
                "cpu s", "MB", "MB", "MB", "MB");
    std::fflush(stdout);
    for (const auto& c : chosen) {
        const std::string file = (folder / (c.name + ".clqo")).string();
        long long bytes = -1;
        double save = 0;
        if (std::sscanf(run_child(argv[0], {"--save", c.name, file}).c_str(), "%lld %lf", &bytes,
                        &save) != 2 ||
            bytes < 0) {
            std::printf("%-14s save failed\n", c.name.c_str());
            continue;
        }
        double load = 0, loadCpu = 0, loadPeak = 0, held = 0, history = 0, historyPeak = 0;
        const std::string figures = run_child(argv[0], {"--load", file});
        std::filesystem::remove(file);
        if (std::sscanf(figures.c_str(), "%lf %lf %lf %lf %lf %lf", &load, &loadCpu, &loadPeak,
                        &held, &history, &historyPeak) != 6) {
            std::printf("%-14s %7d %9.1f %6.2f | %s\n", c.name.c_str(),
                        c.lines > 0 ? c.lines : c.polygonPoints, bytes / 1e6, save,
                        figures.c_str());
            continue;
        }
        std::printf("%-14s %7d %9.1f %6.2f | %6.2f %6.2f %6.0f %7.0f | %7.0f %7.0f\n",
                    c.name.c_str(), c.lines > 0 ? c.lines : c.polygonPoints, bytes / 1e6, save,
                    load, loadCpu, loadPeak, held, history, historyPeak);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    std::printf("(objects: line objects, or points of the polygon; MB = 10^6 bytes for the file, "
                "2^20 for memory)\n");
    return 0;
}
