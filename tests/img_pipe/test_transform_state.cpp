// The transform state: path selection per type pair and size, scratch memory that reads zero
// without being resident, allocation failures, and no allocation per frame.

#include "transform_test_util.h"

#include "img/cpu_features.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Allocation counter and failure injection for the whole test program: counts every
// operator new and, while a limit is set, refuses requests above it.
namespace alloc_probe {
std::atomic<long> count{0};
std::atomic<std::size_t> fail_above{0};
} // namespace alloc_probe

void* operator new(std::size_t size) {
    alloc_probe::count.fetch_add(1, std::memory_order_relaxed);
    const auto limit = alloc_probe::fail_above.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
// The scratch memory is allocated aligned.
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    alloc_probe::count.fetch_add(1, std::memory_order_relaxed);
    const auto limit = alloc_probe::fail_above.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) {
        return nullptr;
    }
    const auto a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using img::fourcc;
using namespace transform_test;

TEST(TransformState, ConstructionValues) {
    auto s = make_state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->features, 0u);
    EXPECT_EQ(s->concurrency, 0);
    EXPECT_EQ(s->transform_func, nullptr);
    EXPECT_NE(s->parallel_state, nullptr);
    EXPECT_EQ(s->scratch.size(), 0u);
    EXPECT_EQ(s->lut_gamma, -1.f);
    EXPECT_EQ(s->tonemapping_ctx.pow_table.intensity, -1000.f);
    EXPECT_EQ(s->tonemapping_ctx.pow_table.contrast_power, -1.f);
    EXPECT_FALSE(s->tonemapping_ctx.initialised);
    EXPECT_TRUE(s->pwl_wb_map.wb_applied);
    EXPECT_EQ(s->pwl_wb_map.r, -1.f);
    EXPECT_EQ(s->pwl_wb_map.gain_db, 0.f);
    img_pipe::deallocate_transform_state(nullptr);
}

TEST(TransformState, SelectsOncePerPairAndSize) {
    auto s = make_state();
    test_image src(fourcc::BA81, 16, 8, 100);
    test_image dst(fourcc::BGR4, 16, 8);
    auto p = neutral_params();
    run_frame(*s, dst.desc, src.desc, p);
    const auto first_size = s->scratch.size();
    EXPECT_EQ(first_size,
              img_pipe::scratch_bytes_for(
                  img_pipe::transform_by8_to_bgr_info(dst.desc, src.desc).scratch_size));
    const int kernels = s->cached_kernel_count();
    EXPECT_GT(kernels, 0);

    // Same pair: no new selection (the kernel cache is kept); a changed buffer length alone
    // does not count.
    auto dst2 = dst.desc;
    dst2.buffer_length += 100;
    run_frame(*s, dst2, src.desc, p);
    EXPECT_EQ(s->cached_kernel_count(), kernels);
    EXPECT_EQ(s->dst_type.buffer_length, dst.desc.buffer_length);

    // Another height selects anew and resizes the scratch memory.
    test_image src3(fourcc::BA81, 16, 12, 100);
    test_image dst3(fourcc::BGR4, 16, 12);
    run_frame(*s, dst3.desc, src3.desc, p);
    EXPECT_EQ(s->dst_type.dim.cy, 12);
    EXPECT_EQ(s->scratch.size(),
              img_pipe::scratch_bytes_for(
                  img_pipe::transform_by8_to_bgr_info(dst3.desc, src3.desc).scratch_size));
    EXPECT_NE(s->scratch.size(), first_size);
}

// Pages of the scratch memory among the bytes [data, data + size) that are resident.
std::size_t resident_pages(const std::uint8_t* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    std::vector<unsigned char> pages((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) {
        ADD_FAILURE() << "mincore";
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; }));
}

// A path's scratch reads as zero when selected, yet takes no memory until a frame uses it: a
// 1080p Bayer frame reserves 14 MB for colour adjustments it may never make. The
// pages a frame wrote are zero again when a smaller size reuses the memory.
TEST(TransformState, ScratchReadsZeroWithoutBeingMadeResident) {
    auto s = make_state();
    const auto src = img::make_img_type(fourcc::BA81, {1920, 1080});
    const auto dst = img::make_img_type(fourcc::BGR4, {1920, 1080});
    ASSERT_TRUE(s->setup_transform(dst, src));
    ASSERT_GT(s->scratch.size(), 8u << 20);
    EXPECT_LE(resident_pages(s->scratch.data(), s->scratch.size()), 2u);

    std::memset(s->scratch.data(), 0xAB, s->scratch.size());
    const auto smaller_src = img::make_img_type(fourcc::BA81, {1920, 1076});
    const auto smaller_dst = img::make_img_type(fourcc::BGR4, {1920, 1076});
    ASSERT_TRUE(s->setup_transform(smaller_dst, smaller_src));
    ASSERT_LT(s->scratch.size(), s->scratch.capacity());
    EXPECT_LE(resident_pages(s->scratch.data(), s->scratch.size()), 2u);
    const auto* bytes = s->scratch.data();
    EXPECT_TRUE(
        std::all_of(bytes, bytes + s->scratch.size(), [](std::uint8_t b) { return b == 0; }));
}

TEST(TransformState, FeatureSetOfTheFrame) {
    auto s = make_state();
    test_image src(fourcc::Y800, 8, 4);
    test_image dst(fourcc::Y800, 8, 4);
    auto p = neutral_params();
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(s->features, img_lib::cpu::get_features());
    p.cpu_features = 1;
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(s->features, 1u);
}

// The kernels write through the cache only into frames written so recently that they are likely
// still cached: a destination counts when it and the frames written after it take 20 MiB at
// most. Only the descriptors are looked at; no frame is transformed.
TEST(TransformState, RecentlyWrittenDestinationsAreTakenAsCached) {
    auto s = make_state();
    // The bound a processor with a last-level cache of 32 MiB or more gets.
    s->max_cached_dst_bytes = std::uint64_t(20) << 20;
    auto p = neutral_params();
    std::vector<std::uint8_t> memory(64);
    // Distinct destination addresses over one small buffer (transform_enter writes nothing).
    auto frame = [&](int w, int h, int index) {
        return img::make_img_desc_from_linear_memory(img::make_img_type(fourcc::BGR4, {w, h}),
                                                     memory.data() + index);
    };
    auto source = [](int w, int h) {
        img::img_descriptor d{};
        static_cast<img::img_type&>(d) = img::make_img_type(fourcc::BA81, {w, h});
        return d;
    };
    const struct {
        int w, h; // a 1080p "BGR4" frame takes 8.3 MB, a 4K one 33 MB, a small one 2 KB
        int index;
        bool cached;
    } frames[] = {
        {1920, 1080, 0, false},                        // first seen
        {1920, 1080, 0, true},                         // written again: one buffer reused
        {1920, 1080, 1, false}, {1920, 1080, 0, true}, // two buffers alternate (16.6 MB)
        {1920, 1080, 1, true},  {1920, 1080, 2, false},
        {1920, 1080, 0, false}, // three rotate (24.9 MB)
        {1920, 1080, 1, false}, {3840, 2160, 3, false},
        {3840, 2160, 3, false}, // one 4K frame alone is too big
        {64, 8, 4, false},      {64, 8, 5, false},
        {64, 8, 6, false},      {64, 8, 4, true}, // small frames rotating through three buffers
    };
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        const auto& f = frames[i];
        (void)s->transform_enter(frame(f.w, f.h, f.index), source(f.w, f.h), p);
        s->transform_exit();
        EXPECT_EQ(s->dst_cached, f.cached);
    }
}

TEST(TransformState, CanParallize) {
    auto s = make_state();
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, true}, {8, true}, {-1, false}};
    for (auto [c, expected] : cases) {
        s->concurrency = c;
        EXPECT_EQ(s->can_parallize(), expected) << c;
    }
}

TEST(TransformState, GammaTableFilledOnlyForANewGamma) {
    auto s = make_state();
    const auto& lut = s->get_lut_context(1.f);
    EXPECT_EQ(s->lut_gamma, 1.f);
    EXPECT_EQ(lut.lut8[255], 255);
    EXPECT_EQ(lut.lut8[100], 100);
    s->lut.lut8[100] = 7; // marks the table: a refill would overwrite it
    s->get_lut_context(1.f);
    EXPECT_EQ(s->lut.lut8[100], 7);
    s->get_lut_context(0.5f);
    EXPECT_GT(s->lut.lut8[100], 100);
}

// Pieces follow each other, each on a 64-byte boundary whatever the sizes before it, so float and
// 16-bit images taken after an odd-sized piece are aligned for their samples.
TEST(TransformState, ScratchPiecesFollowEachOtherAligned) {
    auto s = make_state();
    ASSERT_TRUE(img_pipe::setup_transform_pipe(*s, img::make_img_type(fourcc::BGR4, {8, 4}),
                                               img::make_img_type(fourcc::BA81, {8, 4})));
    auto* base = s->scratch.data();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(base) % img_pipe::scratch_alignment, 0u);
    EXPECT_EQ(s->alloc_scratch_ptr(3), base);
    EXPECT_EQ(s->alloc_scratch_ptr(fourcc::Y800, img::dim{5, 1}), base + 64);
    const auto d = s->alloc_scratch_img_descr(fourcc::YU8p, img::dim{2, 2});
    EXPECT_EQ(d.planes[0].data, base + 128);
    EXPECT_EQ(d.planes[2].data, base + 136);
    EXPECT_EQ(s->scratch_used, 140u);
    EXPECT_LE(s->scratch_used, s->scratch.size());
    s->transform_exit();
    EXPECT_EQ(s->scratch_used, 0u);
}

TEST(TransformState, ClearTransformSelectsAgain) {
    auto s = make_state();
    test_image src(fourcc::Y800, 8, 4, 9);
    test_image dst(fourcc::Y800, 8, 4);
    auto p = neutral_params();
    run_frame(*s, dst.desc, src.desc, p);
    ASSERT_NE(s->transform_func, nullptr);
    s->clear_transform();
    EXPECT_EQ(s->scratch.capacity(), 0u);
    EXPECT_EQ(s->dst_type, img::img_type{});
    EXPECT_NE(s->transform_func, nullptr);
    run_frame(*s, dst.desc, src.desc, p);
    EXPECT_EQ(s->dst_type.type, fourcc::Y800);
    EXPECT_EQ(
        s->scratch.size(),
        img_pipe::scratch_bytes_for(
            img_pipe::transform_Mono8or16_to_Mono8or16_info(dst.desc, src.desc).scratch_size));
    EXPECT_EQ(dst.buffer, src.buffer);
}

TEST(TransformState, SetupWithoutPathSucceeds) {
    auto s = make_state();
    EXPECT_TRUE(img_pipe::setup_transform_pipe(*s, img::make_img_type(fourcc::RGB6, {8, 4}),
                                               img::make_img_type(fourcc::BA81, {8, 4})));
    EXPECT_EQ(s->transform_func, nullptr);
}

TEST(TransformState, ScratchAllocationFailureCopiesSafely) {
    auto s = make_state();
    test_image src(fourcc::BA81, 64, 32);
    fill_random(src, 3);
    test_image dst(fourcc::BGR4, 64, 32, 0xEE);
    auto p = neutral_params();

    alloc_probe::fail_above = 1000;
    const bool ok = img_pipe::setup_transform_pipe(*s, dst.desc, src.desc);
    alloc_probe::fail_above = 0;
    EXPECT_FALSE(ok);
    EXPECT_EQ(s->transform_func, nullptr);
    EXPECT_EQ(s->dst_type, img::img_type{});
    EXPECT_EQ(s->scratch.size(), 0u);

    // A frame whose scratch cannot be had is copied as raw bytes into the start of the
    // bottom-up destination, never beyond it.
    alloc_probe::fail_above = 1000;
    const auto view = dst.bottom_up();
    img_pipe::transform_pipe(*s, view, src.desc, p);
    alloc_probe::fail_above = 0;
    EXPECT_EQ(s->transform_func, nullptr);
    EXPECT_TRUE(std::equal(src.buffer.begin(), src.buffer.end(), dst.buffer.begin()));
    EXPECT_EQ(dst.buffer[src.buffer.size()], 0xEE);

    // The next frame selects again and converts.
    img_pipe::transform_pipe(*s, view, src.desc, p);
    EXPECT_NE(s->transform_func, nullptr);
}

TEST(TransformState, NoPathCopies) {
    auto s = make_state();
    auto p = neutral_params();
    // Different formats without a row: the smaller buffer length, plane 0 to plane 0, also for
    // a bottom-up destination.
    test_image src(fourcc::BA81, 8, 4);
    fill_random(src, 5);
    test_image dst(fourcc::RGB6, 8, 4, 0x11);
    img_pipe::transform_pipe(*s, dst.bottom_up(), src.desc, p);
    EXPECT_TRUE(std::equal(src.buffer.begin(), src.buffer.end(), dst.buffer.begin()));
    EXPECT_EQ(dst.buffer[src.buffer.size()], 0x11);

    // Bottom-up source larger than the destination: only the destination's length is written.
    test_image big(fourcc::RGB6, 8, 4);
    fill_random(big, 6);
    test_image small(fourcc::BA81, 8, 4);
    img_pipe::transform_pipe(*s, small.desc, big.bottom_up(), p);
    EXPECT_TRUE(std::equal(small.buffer.begin(), small.buffer.end(), big.buffer.begin()));

    // Same listed format without a row: copied line by line with each side's pitch.
    test_image uyvy_src(fourcc::UYVY, 6, 3);
    fill_random(uyvy_src, 7);
    std::vector<std::uint8_t> padded(20 * 3, 0x55);
    auto uyvy_dst = uyvy_src.desc;
    uyvy_dst.planes[0] = {padded.data(), 20};
    uyvy_dst.buffer_length = 60;
    img_pipe::transform_pipe(*s, uyvy_dst, uyvy_src.desc, p);
    for (int y = 0; y < 3; ++y) {
        EXPECT_TRUE(std::equal(uyvy_src.line(y), uyvy_src.line(y) + 12, padded.data() + 20 * y));
        EXPECT_EQ(padded[20 * y + 12], 0x55);
    }
}

TEST(TransformState, SourceLargerThanDestinationIsNotTransformed) {
    // The path's scratch is sized for the destination; a larger source would overrun it, so
    // the pair is copied as far as the destination reaches.
    auto s = make_state();
    test_image src(fourcc::YUY2, 64, 32);
    fill_random(src, 9);
    test_image dst(fourcc::YUY2, 16, 8, 0x33);
    auto p = neutral_params();
    p.saturation = 2.f;
    img_pipe::transform_pipe(*s, dst.desc, src.desc, p);
    EXPECT_EQ(s->transform_func, nullptr);
    EXPECT_EQ(dst.buffer, std::vector<std::uint8_t>(dst.buffer.size(), 0x33));
}

// Frames once set up allocate nothing: scratch, kernels and caches are ready after the first.
TEST(TransformState, NoAllocationPerFrame) {
    struct alloc_case {
        fourcc dst;
        fourcc src;
        int sharpness;
        float saturation;
        bool tonemapping;
    };
    const alloc_case cases[] = {
        {fourcc::BGR4, fourcc::BA81, 0, 1.f, false},  {fourcc::BGR4, fourcc::BA81, 3, 0.9f, true},
        {fourcc::BGR4, fourcc::BGCP, 0, 1.f, false},  {fourcc::RGB6, fourcc::BG16, 2, 1.f, true},
        {fourcc::Y16, fourcc::Y16, 0, 1.f, true},     {fourcc::BGR4, fourcc::Y800, 1, 1.f, false},
        {fourcc::YUY2, fourcc::YUY2, 0, 1.5f, false}, {fourcc::BGR4, fourcc::PWL2, 0, 1.f, false},
    };
    for (const auto& c : cases) {
        auto s = make_state();
        test_image src(c.src, 64, 256);
        fill_random(src, 11,
                    c.src == fourcc::Y16 || c.src == fourcc::BG16 || c.src == fourcc::PWL2 ? 0x0F
                                                                                           : 0xFF);
        test_image dst(c.dst, 64, 256);
        auto p = neutral_params(4);
        p.sharpness = c.sharpness;
        p.saturation = c.saturation;
        p.tonemapping_enable = c.tonemapping;
        p.tonemapping_intensity = 1.f;
        img_pipe::transform_pipe(*s, dst.desc, src.desc, p);
        img_pipe::transform_pipe(*s, dst.desc, src.desc, p);
        const long before = alloc_probe::count.load();
        for (int i = 0; i < 5; ++i) {
            img_pipe::transform_pipe(*s, dst.desc, src.desc, p);
        }
        EXPECT_EQ(alloc_probe::count.load() - before, 0)
            << img::fcc_to_string(c.src) << " -> " << img::fcc_to_string(c.dst);
    }
}

} // namespace
