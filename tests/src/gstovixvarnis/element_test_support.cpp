// The element tests' environment (the stand-in's cameras, the element registered from the test
// binary) and their helpers for pipelines, samples, raw files, tools and properties.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unistd.h>

// Declared so that SetUp can walk the environment the process started with, before the setenv
// calls below change it.
extern char** environ;

namespace element_test {

namespace {

// The static is local to this function, so it is built on first use. SetUp fills it once, and
// original_environment hands out copies of it.
std::vector<std::string>& saved_environment() {
    static std::vector<std::string> env;
    return env;
}

// Cameras of the stand-in the tests rely on.
constexpr const char* sim_cameras =
    "OVX-Z2000C,47110001,usb,bggr@1920x1080@60+30+15,bggr16@1920x1080@30+15,YUY2@1920x1080@30+15,"
    "bggr+YUY2@640x480@120+60+30,lens;"
    "OVX-N640,47110009,usb,bggr@640x480@120+60+30,manual-lens,no-auto;"
    "OVX-M640,47110010,gige,GRAY8@640x480@30;"
    "OVX-M640Y,47110011,gige,GRAY8+YUY2@640x480@30";

class element_environment : public ::testing::Environment {
public:
    void SetUp() override {
        // Every "K=V" entry is copied before any setenv here. That way run_tool can start the
        // command-line tools without this binary's plug-in path and registry.
        for (char** e = environ; *e != nullptr; ++e) {
            saved_environment().emplace_back(*e);
        }
        // The element comes from this binary (registered statically below); GStreamer finds only
        // the stand-in's plug-in on the path, with a registry of its own.
        const auto dir = build_dir();
        setenv("GST_PLUGIN_PATH", (dir / "lib" / "camera_stack").c_str(), 1);
        setenv("GST_REGISTRY", (dir / "gst-registry-element-tests.bin").c_str(), 1);
        setenv("OVIX_SIM_CAMERAS", sim_cameras, 1);
        // Scan plug-ins in this process: a scanner helper could not load sanitizer-built plug-ins.
        setenv("GST_REGISTRY_FORK", "no", 1);
        // The directory exists before any test runs, so write_raw_file can write into it. TearDown
        // deletes it with all its contents, and errors there are swallowed through ec.
        std::filesystem::create_directories(temp_dir());
        // gst_init comes after the setenv calls so the plug-in path and registry it sets up see
        // the values just given.
        gst_init(nullptr, nullptr);
        ASSERT_TRUE(gst_plugin_ovixvarnis_register());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir(), ec);
    }
};

// Registering during static initialisation makes gtest run SetUp once before the first test and
// TearDown after the last. gtest owns the environment object from then on.
[[maybe_unused]] const auto* registered =
    ::testing::AddGlobalTestEnvironment(new element_environment);

} // namespace

std::vector<std::string> original_environment() {
    return saved_environment();
}

std::filesystem::path build_dir() {
    // A CALIQO_BUILD_DIR variable in the environment takes precedence over the path compiled in
    // under the same name.
    const char* env = std::getenv("CALIQO_BUILD_DIR");
    return env != nullptr ? std::filesystem::path(env) : std::filesystem::path(CALIQO_BUILD_DIR);
}

std::filesystem::path temp_dir() {
    // The process id in the name keeps test processes that run at once apart, for example
    // ".../tests/ovixvarnis-element-4242".
    return build_dir() / "tests" / ("ovixvarnis-element-" + std::to_string(::getpid()));
}

GstElement* make_pipeline(const std::string& description) {
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    // A parse error fails the test but does not stop it. The pipeline, which may be null, is
    // returned either way and the error is freed.
    EXPECT_EQ(err, nullptr) << (err != nullptr ? err->message : "") << " in " << description;
    if (err != nullptr) {
        g_error_free(err);
    }
    return pipeline;
}

GstStateChangeReturn set_state_and_wait(GstElement* pipeline, GstState state) {
    const auto ret = gst_element_set_state(pipeline, state);
    // Only ASYNC needs waiting on; SUCCESS, NO_PREROLL and FAILURE are returned as they are. After
    // 60 s without completion, gst_element_get_state answers ASYNC again.
    if (ret != GST_STATE_CHANGE_ASYNC) {
        return ret;
    }
    return gst_element_get_state(pipeline, nullptr, nullptr, 60 * GST_SECOND);
}

GstElement* by_name(GstElement* pipeline, const char* name) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (e != nullptr) {
        // Dropping the reference that gst_bin_get_by_name added leaves a borrowed pointer. It
        // stays valid only while the pipeline holds the element.
        gst_object_unref(e); // the pipeline keeps its reference
    }
    return e;
}

GstSample* pull_sample(GstElement* pipeline, const char* sink_name) {
    GstElement* sink = by_name(pipeline, sink_name);
    if (sink == nullptr) {
        return nullptr;
    }
    // A missing sink gives null just as a timeout or end of stream does. The caller unrefs any
    // sample it gets.
    return gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
}

std::filesystem::path write_raw_file(const std::string& name,
                                     const std::vector<std::uint8_t>& frame, int copies) {
    const auto path = temp_dir() / name;
    // Frames are written back to back, so three copies of a 12-byte frame give a 36-byte file. An
    // existing file of that name is truncated.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) {
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(frame.size()));
    }
    return path;
}

std::vector<std::uint8_t> make_split_bggr(int width, int height, std::uint8_t top,
                                          std::uint8_t bottom) {
    // The frame has one byte per pixel. Rows below height / 2 get top and the rest get bottom; for
    // height 5, rows 0 and 1 are top and rows 2 to 4 are bottom.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                    y < height / 2 ? top : bottom);
    }
    return frame;
}

int run_tool(const std::vector<std::string>& argv, std::string& output,
             const std::vector<std::string>& extra_env) {
    std::vector<std::string> env = original_environment();
    for (const auto& kv : extra_env) {
        // The key keeps its "=", so "GST_DEBUG=3" replaces an entry starting "GST_DEBUG=" but
        // leaves "GST_DEBUG_FILE=..." alone.
        const auto key = kv.substr(0, kv.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        env.push_back(kv);
    }
    // These pointers point into argv and env, which both outlive g_spawn_sync; each array ends in
    // the null that spawning needs.
    std::vector<gchar*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<gchar*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<gchar*> envp;
    for (const auto& e : env) {
        envp.push_back(const_cast<gchar*>(e.c_str()));
    }
    envp.push_back(nullptr);

    gchar* out = nullptr;
    gint status = -1;
    GError* err = nullptr;
    // The program is looked up through PATH in envp, which is the original environment, not this
    // process's. Only standard output is captured.
    const gboolean ok =
        g_spawn_sync(nullptr, args.data(), envp.data(), G_SPAWN_SEARCH_PATH_FROM_ENVP, nullptr,
                     nullptr, &out, nullptr, &status, &err);
    if (!ok) {
        output = err != nullptr ? err->message : "spawn failed";
        if (err != nullptr) {
            g_error_free(err);
        }
        // -1 means the command never started, and output then holds the reason. 1 stands for any
        // non-zero exit or death by a signal.
        return -1;
    }
    output = out != nullptr ? out : "";
    g_free(out);
    return g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
}

double get_float(GstElement* provider, const char* name) {
    GError* err = nullptr;
    // A failure is reported with the property's name but does not stop the test, and the value is
    // returned either way.
    const double v = ovix_property_provider_get_float(OVIX_PROPERTY_PROVIDER(provider), name, &err);
    EXPECT_EQ(err, nullptr) << name << ": " << (err != nullptr ? err->message : "");
    g_clear_error(&err);
    return v;
}

void set_float(GstElement* provider, const char* name, double value) {
    GError* err = nullptr;
    ovix_property_provider_set_float(OVIX_PROPERTY_PROVIDER(provider), name, value, &err);
    EXPECT_EQ(err, nullptr) << name << ": " << (err != nullptr ? err->message : "");
    g_clear_error(&err);
}

std::string get_enum(GstElement* provider, const char* name) {
    GError* err = nullptr;
    const gchar* v =
        ovix_property_provider_get_enumeration(OVIX_PROPERTY_PROVIDER(provider), name, &err);
    EXPECT_EQ(err, nullptr) << name << ": " << (err != nullptr ? err->message : "");
    g_clear_error(&err);
    // A null string is turned into "" so that callers can compare the result with text directly.
    return v != nullptr ? v : "";
}

void set_enum(GstElement* provider, const char* name, const char* value) {
    GError* err = nullptr;
    ovix_property_provider_set_enumeration(OVIX_PROPERTY_PROVIDER(provider), name, value, &err);
    EXPECT_EQ(err, nullptr) << name << ": " << (err != nullptr ? err->message : "");
    g_clear_error(&err);
}

std::vector<std::string> property_names(GstElement* provider, GError** err) {
    std::vector<std::string> names;
    GSList* list =
        ovix_property_provider_get_ovix_property_names(OVIX_PROPERTY_PROVIDER(provider), err);
    for (GSList* l = list; l != nullptr; l = l->next) {
        names.emplace_back(static_cast<const char*>(l->data));
    }
    g_slist_free_full(list, g_free);
    return names;
}

} // namespace element_test
