#pragma once

// Shared set-up of the "ovixvarnis" element tests: GStreamer initialised once with the element
// registered statically from this test binary, the stand-in's cameras from the build tree, and
// small helpers for pipelines, frames and raw playback files.

#include "src/gstovixvarnis/gstovixvarnis_priv.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <ovix/ovix-property.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace element_test {

// Serials of the simulated cameras the tests use (OVIX_SIM_CAMERAS is set by the environment).
inline constexpr const char* colour_serial =
    "47110001"; // camera automatics, white-balance claim, lens
inline constexpr const char* noauto_serial =
    "47110009"; // no automatics: exposure, gain, WB in software
inline constexpr const char* mono_serial = "47110010";     // GRAY8 only
inline constexpr const char* mono_yuv_serial = "47110011"; // GRAY8 and YUY2

// The environment the test process was started with (before the set-up replaced the plug-in
// path), for the tests that run the GStreamer command-line tools on the built plug-in.
std::vector<std::string> original_environment();

std::filesystem::path build_dir();
std::filesystem::path temp_dir();

// A pipeline from a launch description; fails the test when it cannot be built.
GstElement* make_pipeline(const std::string& description);

// Sets the state and waits for it (up to 60 s); returns the final result.
GstStateChangeReturn set_state_and_wait(GstElement* pipeline, GstState state);

// Pulls one sample from the appsink named "out" (up to 10 s); null on timeout or EOS.
GstSample* pull_sample(GstElement* pipeline, const char* sink_name = "out");

// The element of a pipeline by name (borrowed; the pipeline keeps it).
GstElement* by_name(GstElement* pipeline, const char* name);

// Writes frames of the given bytes into a file below temp_dir() and returns its path.
std::filesystem::path write_raw_file(const std::string& name,
                                     const std::vector<std::uint8_t>& frame, int copies);

// A 8-bit BGGR frame whose top half is bright (200) and bottom half dark (20).
std::vector<std::uint8_t> make_split_bggr(int width, int height, std::uint8_t top = 200,
                                          std::uint8_t bottom = 20);

// Runs a command with the original environment (plus extra "K=V" entries); returns its exit code
// and its standard output.
int run_tool(const std::vector<std::string>& argv, std::string& output,
             const std::vector<std::string>& extra_env = {});

// Property helpers through the public library calls.
double get_float(GstElement* provider, const char* name);
void set_float(GstElement* provider, const char* name, double value);
std::string get_enum(GstElement* provider, const char* name);
void set_enum(GstElement* provider, const char* name, const char* value);
std::vector<std::string> property_names(GstElement* provider, GError** err = nullptr);

} // namespace element_test
