// The work pool and slice dispatcher: the slice rule, sliced descriptors, queue-and-wait with
// and without workers, job order, the shared pool's life and the concurrency limits.

#include "img/img_helper.h"
#include "img_pipe/parallel_varni.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using img::fourcc;
using parallel_varni::calc_split_height;
using parallel_varni::pipe_parallel_state;
using parallel_varni::split_img_descr;
using parallel_varni::varnis_work_pool;

// Slice flags as the dispatcher sets them: every slice but the first gets above and every slice
// but the last gets below, meaning the line just outside the slice on that side belongs to the
// image and may be read.
constexpr std::uint32_t above = img::desc_flags::lines_above_valid;
constexpr std::uint32_t below = img::desc_flags::lines_below_valid;

// Threads of this process whose name starts with "varnis:".
int count_pool_threads() {
    int count = 0;
    // Each entry of /proc/self/task is one thread of this process and its comm file holds the
    // thread name; if the directory cannot be opened the count stays 0, so the checks using this
    // only mean something on Linux.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // rfind with start position 0 can only match at the beginning, so this is a prefix
            // test.
            if (name.rfind("varnis:", 0) == 0) {
                ++count;
            }
        }
        closedir(dir);
    }
    return count;
}

// Every row fits one rule: the count becomes min(requested, height / 64) and the slice height is
// height / count rounded down to a multiple of 4. For 480 / 8: 480 / 64 = 7 slices, 480 / 7 =
// 68.57, rounded down to 68. Heights under 128, a request of 1 and a request of 0 give 0, and the
// 127 row shows the count is then left as requested.
TEST(SliceRule, Examples) {
    struct row {
        int height;
        int requested;
        int slice_height;
        int count;
    };
    const row rows[] = {
        {1080, 8, 132, 8}, {1080, 2, 540, 2}, {1080, 16, 64, 16},  {480, 8, 68, 7},
        {128, 4, 64, 2},   {255, 4, 84, 3},   {1080, 512, 64, 16}, {127, 8, 0, 8},
        {1080, 1, 0, 1},   {1080, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.height << " / " << r.requested);
        // calc_split_height takes the count by reference and writes back the number of slices it
        // settled on.
        int count = r.requested;
        EXPECT_EQ(calc_split_height(r.height, count), r.slice_height);
        EXPECT_EQ(count, r.count);
    }
}

TEST(SliceRule, SmallImagesAreNeverSplitAndSlicesKeepTheirShape) {
    // Below 128 lines two 64-line slices cannot fit, so the result is 0 whatever the request.
    for (int height = 0; height <= 127; ++height) {
        for (int n : {2, 3, 8, 64, 512}) {
            int count = n;
            EXPECT_EQ(calc_split_height(height, count), 0) << height << " " << n;
        }
    }
    for (int height = 128; height <= 4400; height += 13) {
        for (int n = 2; n <= 40; ++n) {
            int count = n;
            const int h = calc_split_height(height, count);
            // A zero height is only allowed when the count was cut down to a single slice.
            if (h == 0) {
                EXPECT_EQ(count, 1);
                continue;
            }
            EXPECT_EQ(h % 4, 0);
            EXPECT_GE(h, 64);
            EXPECT_LE(count, n);
            // For 480 lines and 7 slices of 68 the first six cover 408 lines and the last gets 72,
            // never fewer than h.
            EXPECT_GE(height - (count - 1) * h, h) << "the last slice takes the rest";
        }
    }
}

TEST(SplitDescriptor, FlagsLinesAndOffsets) {
    std::vector<std::uint8_t> memory(640 * 480);
    img::img_descriptor image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {640, 480}), memory.data());
    // A flag unrelated to slicing is set first so the test can check each slice keeps it and only
    // adds its own edge bits.
    image.flags = img::desc_flags::orientation_handled;
    struct row {
        int index;
        bool last;
        int lines;
        std::uint32_t flags;
    };
    const row rows[] = {
        {0, false, 68, below},
        {1, false, 68, above | below},
        {5, false, 68, above | below},
        {6, true, 72, above},
    };
    for (const auto& r : rows) {
        // Slice height 68 over 480 lines gives indices 0 to 6; the last one gets the remaining 480
        // - 6 * 68 = 72 lines.
        const auto slice = split_img_descr(image, r.index, 68, r.last);
        EXPECT_EQ(slice.dim, (img::dim{640, r.lines}));
        EXPECT_EQ(slice.flags, r.flags | img::desc_flags::orientation_handled);
        // Y800 has one byte per pixel and a pitch of 640, so slice i starts i * 68 lines, that is
        // i * 68 * 640 bytes, into the buffer.
        EXPECT_EQ(slice.planes[0].data, memory.data() + r.index * 68 * 640);
        EXPECT_EQ(slice.buffer_length, static_cast<std::uint32_t>(640 * r.lines));
    }
    // The only slice keeps bit 1.
    EXPECT_EQ(split_img_descr(image, 0, 480, true).flags & (above | below), below);
}

TEST(SplitDescriptor, PlanarSliceStartsEachPlaneAtItsOwnLine) {
    const auto type = img::make_img_type(fourcc::YV12, {640, 480});
    std::vector<std::uint8_t> memory(type.buffer_length);
    const auto image = img::make_img_desc_from_linear_memory(type, memory.data());
    const auto slice = split_img_descr(image, 2, 64, false);
    EXPECT_EQ(slice.planes[0].data, image.planes[0].data + 128 * 640);
    EXPECT_EQ(slice.planes[1].data, image.planes[1].data + 64 * 320);
    EXPECT_EQ(slice.planes[2].data, image.planes[2].data + 64 * 320);
    EXPECT_EQ(slice.planes[3], img::img_plane{});
    // The length covers just the slice, computed as a 640x64 YV12 image.
    EXPECT_EQ(slice.buffer_length, img::calc_img_size(fourcc::YV12, {640, 64}));
}

struct recorded_call {
    img::img_descriptor dst;
    img::img_descriptor src;
    std::thread::id thread;
};

// Records every call; slices arrive on several threads.
struct recorder {
    std::mutex mutex; // guards calls
    std::vector<recorded_call> calls;

    // The lambda captures this, so the recorder must outlive every call made through it.
    auto fn() {
        return [this](const img::img_descriptor& dst, const img::img_descriptor& src) {
            // Slices run on worker threads and on the caller at the same time, so every append is
            // serialised.
            std::lock_guard lock(mutex);
            calls.push_back({dst, src, std::this_thread::get_id()});
        };
    }
};

// Three cases that must not be split: a concurrency of 1, destination and source of different
// heights (1080 against 1079), and 100 lines, below the 128-line minimum. Each runs the function
// once, on the calling thread, with the descriptors unchanged.
TEST(QueueAndWait, RunsOnceOnTheCallerWhenNotSplit) {
    varnis_work_pool pool(4);
    pool.start();
    pipe_parallel_state state(pool);
    std::vector<std::uint8_t> a(640 * 1080), b(640 * 1080);
    const auto big = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {640, 1080}), a.data());
    const auto other_height = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {640, 1079}), b.data());
    const auto small = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {640, 100}), b.data());
    struct row {
        img::img_descriptor dst;
        img::img_descriptor src;
        int concurrency;
    };
    const row rows[] = {{big, big, 1}, {big, other_height, 8}, {small, small, 8}};
    for (const auto& r : rows) {
        // A fresh recorder per row so calls from one case do not count toward the next.
        recorder rec;
        state.queue_and_wait_fn(rec.fn(), r.dst, r.src, r.concurrency);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].dst, r.dst);
        EXPECT_EQ(rec.calls[0].src, r.src);
        EXPECT_EQ(rec.calls[0].thread, std::this_thread::get_id());
    }
}

TEST(QueueAndWait, SplitsWithSliceFlags) {
    varnis_work_pool pool(3);
    pool.start();
    pipe_parallel_state state(pool);
    std::vector<std::uint8_t> a(64 * 480), b(64 * 480);
    const auto dst = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {64, 480}), a.data());
    const auto src = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {64, 480}), b.data());
    recorder rec;
    // 480 lines at concurrency 8 become 7 slices (480 / 64 = 7), 68 lines each with the last
    // taking 72; with only 3 workers the slices outnumber the threads and must still all run.
    state.queue_and_wait_fn(rec.fn(), dst, src, 8);
    ASSERT_EQ(rec.calls.size(), 7u);
    // Threads finish slices in no fixed order, so calls are sorted by source address before being
    // compared slice by slice.
    std::sort(rec.calls.begin(), rec.calls.end(), [](const auto& l, const auto& r) {
        return l.src.planes[0].data < r.src.planes[0].data;
    });
    for (int i = 0; i < 7; ++i) {
        const auto& c = rec.calls[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.src.planes[0].data, b.data() + i * 68 * 64);
        EXPECT_EQ(c.dst.planes[0].data, a.data() + i * 68 * 64);
        EXPECT_EQ(c.src.dim.cy, i == 6 ? 72 : 68);
        EXPECT_EQ(c.dst.dim.cy, c.src.dim.cy);
        const std::uint32_t flags = i == 0 ? below : i == 6 ? above : above | below;
        EXPECT_EQ(c.src.flags, flags);
        EXPECT_EQ(c.dst.flags, flags);
    }
}

// The rule's slice count, with the lines spread evenly: slices cover the image in order, are
// multiples of 4 lines apart from the rest in the last one, differ by at most 4 lines, and the
// taller ones come last.
TEST(QueueAndWait, SlicesAreEvenAndCoverTheImage) {
    varnis_work_pool pool(3);
    pool.start();
    pipe_parallel_state state(pool);
    struct row {
        int height;
        int concurrency;
        std::vector<int> heights;
    };
    // For 1080 / 8 the base height is 132 and 8 * 132 = 1056 leaves 24 lines, handed out 4 at a
    // time to the last six slices: 132, 132, then six of 136. A remainder not divisible by 4, as
    // in 1083 = 2 * 540 + 3, ends up in the last slice.
    const row rows[] = {
        {1080, 8, {132, 132, 136, 136, 136, 136, 136, 136}},
        {1080, 16, {64, 64, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68}},
        {480, 8, {68, 68, 68, 68, 68, 68, 72}},
        {1083, 2, {540, 543}},
        {129, 8, {64, 65}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.height << " / " << r.concurrency);
        const auto type = img::make_img_type(fourcc::Y800, {8, r.height});
        std::vector<std::uint8_t> memory(type.buffer_length);
        const auto image = img::make_img_desc_from_linear_memory(type, memory.data());
        recorder rec;
        state.queue_and_wait_fn(rec.fn(), image, image, r.concurrency);
        std::sort(rec.calls.begin(), rec.calls.end(), [](const auto& l, const auto& r) {
            return l.dst.planes[0].data < r.dst.planes[0].data;
        });
        ASSERT_EQ(rec.calls.size(), r.heights.size());
        int line = 0;
        for (std::size_t i = 0; i < rec.calls.size(); ++i) {
            const auto& c = rec.calls[i];
            EXPECT_EQ(c.dst.planes[0].data, memory.data() + line * 8) << i;
            EXPECT_EQ(c.dst.dim.cy, r.heights[i]) << i;
            EXPECT_EQ(c.dst.buffer_length, static_cast<std::uint32_t>(8 * r.heights[i]));
            const bool last = i + 1 == rec.calls.size();
            EXPECT_EQ(c.dst.flags, i == 0 ? below : last ? above : above | below) << i;
            line += c.dst.dim.cy;
        }
        EXPECT_EQ(line, r.height);
    }
}

TEST(QueueAndWait, WithoutWorkersRunsInline) {
    varnis_work_pool pool(0); // a platform that reports no hardware threads
    pool.start();
    pipe_parallel_state state(pool);
    std::vector<std::uint8_t> a(64 * 1080);
    const auto image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {64, 1080}), a.data());
    recorder rec;
    // Even 1080 lines at concurrency 8 are not split when the pool has no workers: one call on the
    // caller with the whole image.
    state.queue_and_wait_fn(rec.fn(), image, image, 8);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(rec.calls[0].src, image);
}

// 3x3 box filter that reads the lines above and below a slice only when its flags say they
// belong to the image, and repeats the edge line otherwise.
void box3(const img::img_descriptor& dst, const img::img_descriptor& src) {
    const int w = src.dim.cx;
    const int h = src.dim.cy;
    const int first = (src.flags & above) ? -1 : 0;
    // Likewise line h is the first line after the slice and is only read when below is set.
    const int last = (src.flags & below) ? h : h - 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* rows[3];
        for (int k = -1; k <= 1; ++k) {
            rows[k + 1] = img::line_ptr(src.planes[0], std::clamp(y + k, first, last));
        }
        std::uint8_t* out = img::line_ptr(dst.planes[0], y);
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (const auto* row : rows) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Horizontally the edge column is always repeated; slices never cut across
                    // columns.
                    sum += row[std::clamp(x + dx, 0, w - 1)];
                }
            }
            out[x] = static_cast<std::uint8_t>(sum / 9);
        }
    }
}

TEST(QueueAndWait, SlicedRunEqualsWholeRun) {
    varnis_work_pool pool(4);
    pool.start();
    pipe_parallel_state state(pool);
    // An odd width and 1000 lines, filled from a fixed seed so the input is the same on every run.
    const auto type = img::make_img_type(fourcc::Y800, {97, 1000});
    std::vector<std::uint8_t> source(type.buffer_length), whole(type.buffer_length),
        sliced(type.buffer_length);
    std::mt19937 random(7);
    for (auto& v : source) {
        v = static_cast<std::uint8_t>(random());
    }
    const auto src = img::make_img_desc_from_linear_memory(type, source.data());
    for (int concurrency : {2, 3, 8, 16}) {
        // Concurrency 1 gives the unsplit reference. The sliced output only matches it if every
        // slice gets the right offsets and edge flags, since box3 reads one line across each inner
        // boundary; source and destination are separate buffers, so no slice's writes reach
        // another slice's reads.
        state.queue_and_wait_fn(&box3, img::make_img_desc_from_linear_memory(type, whole.data()),
                                src, 1);
        state.queue_and_wait_fn(&box3, img::make_img_desc_from_linear_memory(type, sliced.data()),
                                src, concurrency);
        EXPECT_EQ(whole, sliced) << concurrency;
    }
}

TEST(WorkPool, ManyStreamsLoseAndDoubleNoSlice) {
    constexpr int streams = 8;
    constexpr int frames = 60;
    constexpr int height = 1024;
    std::atomic<int> failures{0};
    {
        std::vector<std::thread> threads;
        for (int s = 0; s < streams; ++s) {
            // Each thread acts as one stream with its own state on the shared process pool; 2 + (s
            // + f) % 15 cycles the concurrency through 2 to 16 so streams ask for different slice
            // counts at once.
            threads.emplace_back([&, s] {
                pipe_parallel_state state; // shares the process pool
                const auto type = img::make_img_type(fourcc::Y800, {16, height});
                std::vector<std::uint8_t> memory(type.buffer_length);
                const auto image = img::make_img_desc_from_linear_memory(type, memory.data());
                for (int f = 0; f < frames; ++f) {
                    // One counter per line: a lost slice leaves a zero and a slice run twice
                    // leaves a two.
                    std::vector<int> touched(height, 0);
                    state.queue_and_wait_fn(
                        [&](const img::img_descriptor& dst, const img::img_descriptor&) {
                            // The pitch is 16 bytes, so the slice's byte offset divided by 16 is
                            // its first line.
                            const auto first = (dst.planes[0].data - memory.data()) / 16;
                            for (int y = 0; y < dst.dim.cy; ++y) {
                                ++touched[static_cast<std::size_t>(first + y)];
                            }
                        },
                        image, image, 2 + (s + f) % 15);
                    for (int v : touched) {
                        if (v != 1) {
                            ++failures;
                        }
                    }
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(count_pool_threads(), 0) << "the last release joins every worker";
}

// Slices that hold until released, and who entered which.
struct gated_slices {
    std::mutex mutex; // guards everything below
    std::condition_variable cv;
    bool open = false;
    std::vector<std::pair<std::string, std::thread::id>> entered;

    void enter(const std::string& name, bool hold) {
        std::unique_lock lock(mutex);
        entered.emplace_back(name, std::this_thread::get_id());
        // One condition variable serves both entries and the release, so every waiter is woken and
        // rechecks its own predicate.
        cv.notify_all();
        if (hold) {
            // A held slice keeps its thread busy until release, which lets a test see how many
            // slices run at the same time.
            cv.wait(lock, [&] { return open; });
        }
    }
    void wait_for_entries(std::size_t count) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered.size() >= count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(QueueAndWait, TheCallerRunsSlicesBesideTheWorkers) {
    varnis_work_pool pool(1);
    pool.start();
    pipe_parallel_state state(pool);
    std::vector<std::uint8_t> memory(8 * 256);
    const auto image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {8, 256}), memory.data());
    gated_slices gate;
    // Written on the stream thread and read only after join, which orders the write before the
    // read.
    std::thread::id caller;
    std::thread stream([&] {
        caller = std::this_thread::get_id();
        // 256 lines at concurrency 2 give two slices of 128.
        state.queue_and_wait_fn([&](const auto&, const auto&) { gate.enter("slice", true); }, image,
                                image, 2);
    });
    // With one worker, two entries can only happen if the caller runs a slice itself rather than
    // just waiting; otherwise this waits forever.
    gate.wait_for_entries(2); // both slices run at once: on the caller and on the worker
    gate.release();
    stream.join();
    ASSERT_EQ(gate.entered.size(), 2u);
    EXPECT_NE(gate.entered[0].second, gate.entered[1].second);
    EXPECT_TRUE(gate.entered[0].second == caller || gate.entered[1].second == caller);
}

// A job queued first has all its slices handed out before any slice of a later one, even to
// the later job's own caller, which serves the older job first.
TEST(WorkPool, JobsAreServedFirstInFirstOut) {
    varnis_work_pool pool(1);
    pool.start();
    pipe_parallel_state first_state(pool);
    pipe_parallel_state second_state(pool);
    std::vector<std::uint8_t> memory(8 * 512);
    const auto image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {8, 512}), memory.data());
    // Names a slice by its job and index: 512 lines at concurrency 4 give slices of 128 lines,
    // each 8 * 128 bytes.
    auto slice_name = [&](const char* job, const img::img_descriptor& dst) {
        return job + std::to_string((dst.planes[0].data - memory.data()) / (8 * 128));
    };

    gated_slices gate; // slices of the first job hold until released
    std::thread::id second_caller;
    std::thread first([&] {
        first_state.queue_and_wait_fn(
            [&](const auto& dst, const auto&) { gate.enter(slice_name("A", dst), true); }, image,
            image, 4);
    });
    gate.wait_for_entries(2); // the first caller and the only worker each hold a slice of A
    // Two of A's four slices are held now, so two are still waiting to be handed out.
    std::thread second([&] {
        second_caller = std::this_thread::get_id();
        second_state.queue_and_wait_fn(
            [&](const auto& dst, const auto&) { gate.enter(slice_name("B", dst), false); }, image,
            image, 4);
    });
    gate.wait_for_entries(3); // the second caller takes A's third slice, not one of its own
    {
        std::lock_guard lock(gate.mutex);
        EXPECT_EQ(gate.entered[2].first, "A2");
        EXPECT_EQ(gate.entered[2].second, second_caller);
    }
    // A still has a slice not yet handed out and B has not started, so both jobs are still queued.
    EXPECT_EQ(pool.queued_job_count(), 2u);
    gate.release();
    first.join();
    second.join();

    std::vector<std::string> names;
    for (const auto& e : gate.entered) {
        names.push_back(e.first);
    }
    // After release the slices finish in any order, so only the set of names is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3"}));
}

TEST(WorkPool, SharedPoolLifecycle) {
    // Requires every earlier user of the shared pool to have released it already.
    ASSERT_EQ(count_pool_threads(), 0);
    // Acquire and release are counted: both acquires return the same pool, the first release
    // leaves its workers running and the second joins them all.
    auto* first = parallel_varni::acquire_default_varnis_work_pool();
    auto* second = parallel_varni::acquire_default_varnis_work_pool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->worker_count(), parallel_varni::get_logical_cpu_count());
    EXPECT_EQ(count_pool_threads(), first->worker_count());
    parallel_varni::release_default_varnis_work_pool(first);
    EXPECT_EQ(count_pool_threads(), first->worker_count());
    parallel_varni::release_default_varnis_work_pool(second);
    EXPECT_EQ(count_pool_threads(), 0);

    // Acquiring after the last release starts the workers again.
    auto* fresh = parallel_varni::acquire_default_varnis_work_pool();
    EXPECT_EQ(count_pool_threads(), fresh->worker_count());
    parallel_varni::release_default_varnis_work_pool(fresh);
    EXPECT_EQ(count_pool_threads(), 0);
}

TEST(Concurrency, ClampedToTheElementRange) {
    struct row {
        const char* text;
        int value;
    };
    // 4294967304 is 2^32 + 8, so a 32-bit truncation would wrongly give 8.
    const row rows[] = {
        {nullptr, 0},
        {"", 0},
        {"abc", 0},
        {"8", 8},
        {"-3", 0},
        {"0", 0},
        {"512", 512},
        {"513", 512},
        {"4294967304", 512},
        {"99999999999999999999999", 512},
        {"-99999999999999999999", 0},
    };
    for (const auto& r : rows) {
        // Text that is null, empty or not a number gives 0; negatives clamp to 0 and anything
        // above 512 to 512, including values too large for any integer type.
        EXPECT_EQ(parallel_varni::parse_concurrency(r.text), r.value) << (r.text ? r.text : "null");
    }
    EXPECT_EQ(parallel_varni::clamp_concurrency(-1), 0);
    EXPECT_EQ(parallel_varni::clamp_concurrency(4294967297LL), 512); // not truncated to 1
    EXPECT_EQ(parallel_varni::get_default_concurrency(), parallel_varni::get_logical_cpu_count());
}

TEST(QueueAndWait, HugeRequestedConcurrencyIsClamped) {
    varnis_work_pool pool(2);
    pool.start();
    pipe_parallel_state state(pool);
    std::vector<std::uint8_t> a(4 * 1080);
    const auto image = img::make_img_desc_from_linear_memory(
        img::make_img_type(fourcc::Y800, {4, 1080}), a.data());
    recorder rec;
    // The pool has only 2 workers, yet the slice count follows the line count, not the number of
    // threads.
    state.queue_and_wait_fn(rec.fn(), image, image, 1 << 30);
    EXPECT_EQ(rec.calls.size(), 16u); // 1080 lines allow at most 16 slices of 64
}

} // namespace
