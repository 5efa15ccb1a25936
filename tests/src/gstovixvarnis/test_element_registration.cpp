// The built plug-in as GStreamer's tools see it: registration, properties with their defaults
// taken from the environment, pad templates, and a camera pipeline on the command line.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include <fstream>
#include <iterator>
#include <regex>

using namespace element_test;

namespace {

// GStreamer's command-line tools cannot load a plug-in built with a sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "the tools cannot load a sanitizer-built plug-in"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

std::string inspect(const std::vector<std::string>& extra_env = {}) {
    std::string out;
    const auto dir = build_dir();
    std::vector<std::string> env = {
        "GST_PLUGIN_PATH=" + (dir / "lib" / "gstreamer-1.0").string() + ":" +
            (dir / "lib" / "camera_stack").string(),
        "GST_REGISTRY=" + (temp_dir() / "inspect-registry.bin").string(),
    };
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    EXPECT_EQ(run_tool({"gst-inspect-1.0", "ovixvarnis"}, out, env), 0) << out;
    return out;
}

// The "Default:" text of a property in gst-inspect's output.
std::string default_of(const std::string& text, const std::string& property) {
    const std::regex re(property + R"(\s*:[^\n]*\n[^\n]*\n[^\n]*Default: ([^\s]+))");
    std::smatch m;
    return std::regex_search(text, m, re) ? m[1].str() : std::string("<none>");
}

} // namespace

TEST(Registration, InspectShowsThePluginAndItsElement) {
    SKIP_UNDER_SANITIZER();
    const std::string out = inspect();
    for (const char* want :
         {"Version                  1.0.1", "Description              Quorvane varnis plugin",
          "Filter/Converter/Video", "Converts video/x-bayer to video/x-raw", "OvixPropertyProvider",
          "SINK template: 'sink'", "SRC template: 'src'", "video/zor", "(string)bggr",
          "(string)BGRx", "(string)polarized-GRAY8-v0", "prop-init", "Write only",
          "Boxed pointer of type \"GstStructure\""}) {
        EXPECT_NE(out.find(want), std::string::npos) << want;
    }
    EXPECT_EQ(default_of(out, "show-overlay"), "false");
    EXPECT_EQ(default_of(out, "max-concurrency"), "0");
    EXPECT_EQ(default_of(out, "force-bayer-input"), "false");
}

TEST(Registration, EnvironmentDefaults) {
    SKIP_UNDER_SANITIZER();
    struct row {
        const char* env;
        const char* property;
        const char* expected;
    };
    const row rows[] = {
        {"OVIX_VARNIS_MAX_CONCURRENCY=8", "max-concurrency", "8"},
        {"OVIX_VARNIS_MAX_CONCURRENCY=-3", "max-concurrency", "0"},
        {"OVIX_VARNIS_MAX_CONCURRENCY=lots", "max-concurrency", "0"},
        {"OVIX_VARNIS_MAX_CONCURRENCY=100000", "max-concurrency", "512"}, // clamped into the range
        {"OVIX_SHOW_OVERLAY=2", "show-overlay", "true"},
        {"OVIX_SHOW_OVERLAY=0", "show-overlay", "false"},
        {"OVIX_SHOW_OVERLAY=yes", "show-overlay", "false"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(default_of(inspect({r.env}), r.property), r.expected) << r.env;
    }
}

TEST(Registration, CameraPipelineRunsOnTheCommandLine) {
    SKIP_UNDER_SANITIZER();
    std::string out;
    const auto dir = build_dir();
    const std::vector<std::string> env = {
        "GST_PLUGIN_PATH=" + (dir / "lib" / "gstreamer-1.0").string() + ":" +
            (dir / "lib" / "camera_stack").string(),
        "GST_REGISTRY=" + (temp_dir() / "inspect-registry.bin").string(),
    };
    EXPECT_EQ(run_tool({"gst-launch-1.0", "-q", "ovixsrc", "serial=47110001", "sim-free-run=true",
                        "!", "video/x-bayer,width=640,height=480", "!", "ovixvarnis", "!",
                        "video/x-raw,format=BGRx", "!", "fakesink", "num-buffers=60"},
                       out, env),
              0)
        << out;
}

// The built plug-in opens the kernel libraries its processor can run from its own folder. The
// loader's own trace (LD_DEBUG) names every file a program opens and who opened it, so the test
// needs nothing from the element beyond a frame to transform.
TEST(Registration, ThePluginOpensItsKernelLibrariesFromItsOwnFolder) {
    SKIP_UNDER_SANITIZER();
    if (!__builtin_cpu_supports("avx")) {
        GTEST_SKIP() << "this processor runs neither kernel library";
    }
    const auto dir = build_dir();
    const auto trace = temp_dir() / "loader-trace";
    const std::vector<std::string> env = {
        "GST_PLUGIN_PATH=" + (dir / "lib" / "gstreamer-1.0").string() + ":" +
            (dir / "lib" / "camera_stack").string(),
        "GST_REGISTRY=" + (temp_dir() / "inspect-registry.bin").string(),
        "LD_DEBUG=files",
        "LD_DEBUG_OUTPUT=" + trace.string(),
    };
    std::string out;
    ASSERT_EQ(run_tool({"gst-launch-1.0", "-q", "ovixsrc", "serial=47110001", "sim-free-run=true",
                        "!", "video/x-bayer,width=640,height=480", "!", "ovixvarnis", "!",
                        "video/x-raw,format=BGRx", "!", "fakesink", "num-buffers=2"},
                       out, env),
              0)
        << out;
    // The trace goes to "<trace>.<pid>" files, one per process the tool started.
    std::string opened;
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir())) {
        if (entry.path().filename().string().starts_with("loader-trace.")) {
            std::ifstream in(entry.path());
            opened.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::filesystem::remove(entry.path());
        }
    }
    const auto folder = dir / "lib" / "gstreamer-1.0";
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const struct {
        const char* file;
        bool expected;
    } libraries[] = {{"libvarnis_img_filter_dll_avx2.so", avx2},
                     {"libvarnis_img_filter_dll_avx1.so", true}};
    for (const auto& library : libraries) {
        // Opened by the plug-in itself: registry scans open every file of the folder too.
        const std::string line = "file=" + (folder / library.file).string() +
                                 " [0];  dynamically loaded by " +
                                 (folder / "libgstovixvarnis.so").string();
        EXPECT_EQ(opened.find(line) != std::string::npos, library.expected)
            << library.file << " in the loader's trace:\n"
            << opened.substr(0, 4000);
    }
}
