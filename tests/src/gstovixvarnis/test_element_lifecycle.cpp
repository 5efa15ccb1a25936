// Starting and stopping a camera pipeline with "ovixvarnis" again and again in one process:
// every buffer pool the element made is gone afterwards, and no file descriptor stays open.
// CALIQO_START_STOP_CYCLES sets the number of cycles (the soak check runs 500).

#include "tests/src/gstovixvarnis/element_test_support.h"

#include <gst/base/gstbasetransform.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace element_test;

namespace {

// Counts the entries under /proc/self/fd. The iterator's own descriptor may be listed too, but it
// is listed on every call, so repeated counts stay comparable.
int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Reads the second field of /proc/self/statm, the resident pages, and converts it to KiB: 1000
// pages of 4096 bytes give 1000 * 4 = 4000 KiB. It returns 0 when the file cannot be opened or
// parsed.
long resident_kib() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Counts the pools run_cycle has seen that are not yet finalized. It is raised when a weak ref is
// attached and lowered by pool_finalized.
std::atomic<int> pools_alive{0};

void pool_finalized(gpointer, GObject*) {
    --pools_alive;
}

// Adds one to the atomic passed as user data for each buffer that reaches the sink, and returns OK
// so the buffer passes on.
GstPadProbeReturn count_buffer(GstPad*, GstPadProbeInfo*, gpointer user_data) {
    ++*static_cast<std::atomic<int>*>(user_data);
    return GST_PAD_PROBE_OK;
}

// One start and stop; returns false when no frame arrived.
bool run_cycle() {
    GstElement* pipeline = make_pipeline(
        std::string("ovixsrc serial=") + noauto_serial +
        " sim-free-run=true ! video/x-bayer,format=bggr,width=640,height=480 ! ovixvarnis name=v"
        " ! video/x-raw,format=BGRx ! fakesink name=sink sync=false");
    // The probe keeps a pointer to this local, so streaming must stop before the function returns.
    std::atomic<int> frames{0};
    GstPad* sink_pad = gst_element_get_static_pad(by_name(pipeline, "sink"), "sink");
    gst_pad_add_probe(sink_pad, GST_PAD_PROBE_TYPE_BUFFER, count_buffer, &frames, nullptr);
    gst_object_unref(sink_pad);

    bool ok = set_state_and_wait(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 2 ms until three frames arrive or 10 s pass; the loop is skipped at once when
    // PLAYING failed.
    while (ok && frames < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ok = ok && frames >= 3;
    // The pool is fetched while the pipeline still plays. The weak ref lets pools_alive fall to 0
    // only when the last holder releases the pool. An element with no pool adds nothing.
    if (GstBufferPool* pool =
            gst_base_transform_get_buffer_pool(GST_BASE_TRANSFORM(by_name(pipeline, "v")))) {
        ++pools_alive;
        g_object_weak_ref(G_OBJECT(pool), pool_finalized, nullptr);
        gst_object_unref(pool);
    }
    // Going to NULL before the unref stops streaming, so no probe call touches frames after it
    // leaves scope.
    set_state_and_wait(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

} // namespace

TEST(Lifecycle, StartStopCyclesLeaveNoPoolsAndNoDescriptors) {
    const char* env = std::getenv("CALIQO_START_STOP_CYCLES");
    // Without the variable there are 20 cycles. A non-number or a value below 1 gives 1, since
    // atoi returns 0 for non-numbers.
    const int cycles = env != nullptr ? std::max(1, std::atoi(env)) : 20;

    // The first cycle creates what lives for the whole process (clock, work pool, registry).
    ASSERT_TRUE(run_cycle());
    ASSERT_EQ(pools_alive, 0) << "the first cycle's pool is still alive";
    // The baseline is taken after the first cycle, so process-wide resources that cycle created
    // are not counted as leaks.
    const int descriptors = open_descriptors();
    const long rss_start = resident_kib();
    for (int i = 0; i < cycles; ++i) {
        ASSERT_TRUE(run_cycle()) << "cycle " << i;
        ASSERT_EQ(pools_alive, 0) << "cycle " << i;
        ASSERT_EQ(open_descriptors(), descriptors) << "cycle " << i;
        // Resident memory is only printed, every 100 cycles; its growth is never asserted.
        if ((i + 1) % 100 == 0) {
            std::printf("after %d cycles: resident memory %ld KiB\n", i + 1, resident_kib());
        }
    }
    std::printf("%d cycles: descriptors %d, resident memory %ld KiB -> %ld KiB\n", cycles,
                descriptors, rss_start, resident_kib());
}
