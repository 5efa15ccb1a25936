// The per-buffer transform: mapping rules, orientation of the output, the statistics overlay and
// timing line, and which metadata follows the image.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include "img/img_helper.h"

#include <gst/video/video.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

using namespace element_test;

namespace {

// Creates the element and drives its base-transform class methods directly, with no pipeline:
// set_caps, transform, copy_metadata and get_unit_size are called through the class pointer, and
// the element's varnis_state is read to check what negotiation and processing left behind.
struct transform_fixture : ::testing::Test {
    void SetUp() override {
        element = gst_element_factory_make("ovixvarnis", nullptr);
        ASSERT_NE(element, nullptr);
        // The factory returns a floating reference; sinking it gives the fixture the one reference
        // that TearDown's single unref releases.
        gst_object_ref_sink(element);
        trans = GST_BASE_TRANSFORM(element);
        klass = GST_BASE_TRANSFORM_GET_CLASS(element);
        // The state belongs to the element, so this pointer is only used between SetUp and
        // TearDown.
        state = ovixvarnis::get_varnis_state(element);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override { gst_object_unref(element); }

    // Negotiates a caps pair and records the output buffer length the element derived from it, so
    // that run() allocates output buffers of exactly the negotiated size. An ASSERT failing here
    // only returns from this helper, not from the calling test.
    void start(const std::string& in, const std::string& out) {
        GstCaps* incaps = gst_caps_from_string(in.c_str());
        GstCaps* outcaps = gst_caps_from_string(out.c_str());
        ASSERT_TRUE(klass->set_caps(trans, incaps, outcaps));
        // The second stream type is the output side; calling start again for another format
        // replaces the size.
        out_size = state->stream_types().second.buffer_length;
        gst_caps_unref(incaps);
        gst_caps_unref(outcaps);
    }

    GstBuffer* buffer_of(const std::vector<std::uint8_t>& bytes) {
        // The new buffer has a single owner, so it is writable; the shared-input test adds a
        // reference to change that.
        GstBuffer* b = gst_buffer_new_allocate(nullptr, bytes.size(), nullptr);
        gst_buffer_fill(b, 0, bytes.data(), bytes.size());
        return b;
    }

    // Runs one frame; returns the output bytes (empty when the flow result is not OK).
    std::vector<std::uint8_t> run(GstBuffer* in, GstFlowReturn* flow = nullptr) {
        // Prefilling with 0x5a means any output byte the transform never writes shows up as 0x5a
        // rather than as zeros that could look like black.
        GstBuffer* out = gst_buffer_new_allocate(nullptr, out_size, nullptr);
        gst_buffer_memset(out, 0, 0x5a, out_size);
        const GstFlowReturn ret = klass->transform(trans, in, out);
        if (flow != nullptr) {
            *flow = ret;
        }
        std::vector<std::uint8_t> bytes;
        // Bytes are extracted only on success, so a dropped or unnegotiated frame gives an empty
        // vector, and a comparison with a real result fails.
        if (ret == GST_FLOW_OK) {
            bytes.resize(out_size);
            gst_buffer_extract(out, 0, bytes.data(), out_size);
        }
        gst_buffer_unref(out);
        return bytes;
    }

    GstElement* element = nullptr;
    GstBaseTransform* trans = nullptr;
    GstBaseTransformClass* klass = nullptr;
    ovixvarnis::varnis_state* state = nullptr;
    gsize out_size = 0;
};

// Mean of the first channel-byte over a row of an interleaved image.
double row_mean(const std::vector<std::uint8_t>& img, int width, int bytes_per_pixel, int row) {
    double sum = 0;
    for (int x = 0; x < width; ++x) {
        // Pixel (x, row) starts at (row * width + x) * bytes_per_pixel; for example row 4, x 0 in
        // 64-wide BGRx starts at byte 1024. With YV12 and 1 byte per pixel this reads the Y plane,
        // which comes first.
        sum += img[(static_cast<std::size_t>(row) * width + x) * bytes_per_pixel];
    }
    return sum / width;
}

} // namespace

TEST_F(transform_fixture, BufferBeforeCapsIsNotNegotiated) {
    // No caps were set, so out_size is still 0; it is set by hand so that run() has an output
    // buffer to pass.
    out_size = 64;
    GstBuffer* in = gst_buffer_new_allocate(nullptr, 64, nullptr);
    GstFlowReturn flow = GST_FLOW_OK;
    run(in, &flow);
    EXPECT_EQ(flow, GST_FLOW_NOT_NEGOTIATED);
    gst_buffer_unref(in);
}

TEST_F(transform_fixture, OutputIsUprightAndTopDownInEveryFormat) {
    constexpr int w = 64;
    constexpr int h = 48;
    const auto frame = make_split_bggr(w, h);
    struct row {
        const char* format;
        int bpp; // bytes per pixel of the first plane
    };
    for (const row r : {row{"BGRx", 4}, row{"BGR", 3}, row{"YV12", 1}}) {
        SCOPED_TRACE(r.format);
        start("video/x-bayer,format=bggr,width=64,height=48",
              std::string("video/x-raw,format=") + r.format + ",width=64,height=48");
        GstBuffer* in = buffer_of(frame);
        const auto out = run(in);
        gst_buffer_unref(in);
        ASSERT_EQ(out.size(), out_size);
        // Rows 4 and h - 5 (43) sit four rows in from each edge. The test expects the top bright
        // (above 120) and the bottom dark (below 80), so an output flipped vertically fails in any
        // of the three formats.
        const double top = row_mean(out, w, r.bpp, 4);
        const double bottom = row_mean(out, w, r.bpp, h - 5);
        EXPECT_GT(top, 120) << "top row";
        EXPECT_LT(bottom, 80) << "bottom row";
    }
}

TEST_F(transform_fixture, SharedInputIsOnlyReadAndGivesTheSameResult) {
    constexpr int w = 64;
    constexpr int h = 48;
    start("video/x-bayer,format=bggr,width=64,height=48",
          "video/x-raw,format=BGRx,width=64,height=48");
    auto frame = make_split_bggr(w, h);
    // Every seventh byte becomes i * 13 truncated to 8 bits (i = 7 gives 91, i = 21 gives 273,
    // which truncates to 17), so the frame is uneven enough that any write into the input would be
    // seen.
    for (std::size_t i = 0; i < frame.size(); i += 7) {
        frame[i] = static_cast<std::uint8_t>(i * 13);
    }

    GstBuffer* writable = buffer_of(frame);
    const auto expected = run(writable);
    gst_buffer_unref(writable);

    GstBuffer* shared = buffer_of(frame);
    // With a second reference the buffer is not writable; the two unrefs below release both
    // references.
    gst_buffer_ref(shared); // a second holder, as after a tee
    ASSERT_FALSE(gst_buffer_is_writable(shared));
    const auto got = run(shared);
    EXPECT_EQ(got, expected);
    std::vector<std::uint8_t> after(frame.size());
    gst_buffer_extract(shared, 0, after.data(), after.size());
    EXPECT_EQ(after, frame) << "a shared input must stay untouched";
    gst_buffer_unref(shared);
    gst_buffer_unref(shared);

    // Read-only memory (a file mapped by the source) is read, not refused.
    auto* data = static_cast<std::uint8_t*>(g_memdup2(frame.data(), frame.size()));
    // The copy from g_memdup2 is handed to the buffer with g_free as its destroy function, so the
    // final unref frees it.
    GstBuffer* readonly = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, data, frame.size(),
                                                      0, frame.size(), data, g_free);
    EXPECT_EQ(run(readonly), expected);
    gst_buffer_unref(readonly);
}

TEST_F(transform_fixture, VideoMetaStrideIsHonoured) {
    constexpr int w = 64;
    constexpr int h = 48;
    constexpr int stride = 128;
    start("video/x-bayer,format=bggr,width=64,height=48",
          "video/x-raw,format=BGRx,width=64,height=48");
    const auto frame = make_split_bggr(w, h);
    GstBuffer* packed = buffer_of(frame);
    const auto expected = run(packed);
    gst_buffer_unref(packed);

    // Each row takes 128 bytes: the first 64 hold the frame row and the rest stay 255. If the
    // element read the buffer as packed, those 255 bytes would enter the image and the result
    // would differ.
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(stride) * h, 255);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&padded[static_cast<std::size_t>(y) * stride],
                    &frame[static_cast<std::size_t>(y) * w], w);
    }
    GstBuffer* in = buffer_of(padded);
    gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
    // Only plane 0 is filled in, because GRAY8 has a single plane.
    gint strides[GST_VIDEO_MAX_PLANES] = {stride};
    gst_buffer_add_video_meta_full(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_GRAY8, w, h, 1,
                                   offsets, strides);
    EXPECT_EQ(run(in), expected);
    gst_buffer_unref(in);
}

TEST_F(transform_fixture, ShortBuffersAreDroppedNotProcessed) {
    start("video/x-bayer,format=bggr,width=64,height=48",
          "video/x-raw,format=BGRx,width=64,height=48");
    // 64 * 47 bytes is one row short of a 64x48 Bayer frame; the element drops such a buffer
    // instead of processing it.
    GstBuffer* in = gst_buffer_new_allocate(nullptr, 64 * 47, nullptr);
    GstFlowReturn flow = GST_FLOW_OK;
    run(in, &flow);
    EXPECT_EQ(flow, GST_BASE_TRANSFORM_FLOW_DROPPED);
    gst_buffer_unref(in);
}

TEST_F(transform_fixture, OverlayPositionFollowsTheWidth) {
    struct row {
        int width;
        int height;
        int y;
    };
    // Each size comes with the expected y of the overlay box: 70 for the 1920-wide frame and 40
    // for the 640-wide one.
    for (const row r : {row{1920, 1080, 70}, row{640, 480, 40}}) {
        SCOPED_TRACE(r.width);
        const std::string size =
            ",width=" + std::to_string(r.width) + ",height=" + std::to_string(r.height);
        start("video/x-bayer,format=bggr" + size, "video/x-raw,format=BGRx" + size);
        g_object_set(element, "show-overlay", TRUE, nullptr);
        GstBuffer* in =
            buffer_of(std::vector<std::uint8_t>(static_cast<std::size_t>(r.width) * r.height, 0));
        const auto out = run(in);
        gst_buffer_unref(in);
        ASSERT_EQ(out.size(), out_size);
        const auto px = [&](int x, int y) {
            return &out[(static_cast<std::size_t>(y) * r.width + x) * 4];
        };
        // The box's one-pixel white frame starts at (10, y); the picture around it stays black.
        EXPECT_EQ(px(10, r.y)[0], 255);
        EXPECT_EQ(px(10, r.y)[1], 255);
        EXPECT_EQ(px(10, r.y)[2], 255);
        // The input is all zero, so the pixel just above the frame and one left of it must keep
        // red (byte 2 in BGRx) at 0.
        EXPECT_EQ(px(10, r.y - 1)[2], 0);
        EXPECT_EQ(px(9, r.y + 2)[2], 0);
        // Red text inside the box.
        bool red = false;
        // The search area grows with the width: 1920 / 1024 + 1 = 2, giving a 16 by 80 pixel area,
        // while 640 gives 1 and an 8 by 40 area.
        const int scale = r.width / 1024 + 1;
        for (int y = r.y + 1; y < r.y + 1 + 8 * scale && !red; ++y) {
            for (int x = 11; x < 11 + 40 * scale && !red; ++x) {
                // In BGRx, byte 2 is red and byte 0 is blue, so pure red is 255, 0, 0 read from
                // index 2 down to 0.
                red = px(x, y)[2] == 255 && px(x, y)[1] == 0 && px(x, y)[0] == 0;
            }
        }
        EXPECT_TRUE(red);
        // rfind with start position 0 can only match at 0, so this checks that the text starts
        // with that prefix.
        EXPECT_EQ(state->statistics_text().rfind("ovixvarnis: counter=", 0), 0u);
        g_object_set(element, "show-overlay", FALSE, nullptr);
    }
}

TEST_F(transform_fixture, WithoutOverlayOrTimingNoStatisticsAreKept) {
    start("video/x-bayer,format=bggr,width=64,height=48",
          "video/x-raw,format=BGRx,width=64,height=48");
    for (int i = 0; i < 3; ++i) {
        GstBuffer* in = buffer_of(make_split_bggr(64, 48));
        run(in);
        gst_buffer_unref(in);
    }
    EXPECT_TRUE(state->statistics_text().empty());
    // The frame counter advances on every frame even when no statistics text is built.
    EXPECT_EQ(state->frame_counter(), 3);
}

TEST_F(transform_fixture, TimingLineIsPrintedAboutEveryThreeSeconds) {
    setenv("OVIX_VARNIS_PRINT_TIMING_DATA", "1", 1);
    setenv("OVIX_VARNIS_ENABLE_PROFILER", "1", 1);
    // The state reads these variables when this call runs; they are unset right after so that
    // later code does not see them, while the state keeps the values in its atomics.
    state->assign_init_struct_params();
    unsetenv("OVIX_VARNIS_PRINT_TIMING_DATA");
    unsetenv("OVIX_VARNIS_ENABLE_PROFILER");
    ASSERT_TRUE(state->print_timing.load());
    ASSERT_TRUE(state->enable_profiler.load());
    start("video/x-bayer,format=bggr,width=64,height=48",
          "video/x-raw,format=BGRx,width=64,height=48");

    ::testing::internal::CaptureStdout();
    // A frame every 40 ms, until one comes 3.1 s after the first has been transformed (which
    // opened the element's interval): one line, however long a busy machine holds a frame up.
    const auto frame = [&] {
        GstBuffer* in = buffer_of(make_split_bggr(64, 48));
        run(in);
        gst_buffer_unref(in);
    };
    frame();
    const auto first = std::chrono::steady_clock::now();
    // The time is taken after each sleep and the frame is run after that, so the loop ends just
    // after the first frame transformed at least 3.1 s after the opening one. At 40 ms steps that
    // is roughly 78 frames, fewer on a slow machine.
    for (auto at = first; at - first < std::chrono::milliseconds(3100);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        at = std::chrono::steady_clock::now();
        frame();
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::regex line(R"(ovixvarnis: counter=\s*\d+, trans-time=\s*\d+, fps=\s*[0-9.]+\n)");
    const auto count = std::distance(std::sregex_iterator(printed.begin(), printed.end(), line),
                                     std::sregex_iterator());
    // The first frame opened the interval, so 3.1 s allows exactly one line at the three-second
    // mark.
    EXPECT_EQ(count, 1) << printed;
    // The profiler's entries follow the line, two spaces in, the pipeline's own scope among them.
    EXPECT_NE(printed.find("\n  "), std::string::npos) << printed;
    EXPECT_NE(printed.find("transform_pipe"), std::string::npos) << printed;
    state->print_timing = false;
    state->enable_profiler = false;
}

namespace {

// Two test metadata kinds, one tagged as describing the memory.
struct test_meta {
    // GstMeta must be the first member so that a GstMeta pointer handed out by GStreamer can be
    // reinterpreted as test_meta.
    GstMeta meta;
    int value;
};

gboolean test_meta_init(GstMeta* meta, gpointer, GstBuffer*) {
    reinterpret_cast<test_meta*>(meta)->value = 0;
    return TRUE;
}

gboolean test_meta_transform(GstBuffer* dest, GstMeta* meta, GstBuffer*, GQuark type, gpointer) {
    // Only copy transforms are carried over; for any other transform type this returns FALSE and
    // adds nothing to dest.
    if (!GST_META_TRANSFORM_IS_COPY(type)) {
        return FALSE;
    }
    auto* copy = reinterpret_cast<test_meta*>(gst_buffer_add_meta(dest, meta->info, nullptr));
    copy->value = reinterpret_cast<test_meta*>(meta)->value;
    return TRUE;
}

const GstMetaInfo* meta_info(bool memory) {
    // Function-local statics register each kind once per process, however many tests call this.
    static const GstMetaInfo* plain = [] {
        static const gchar* tags[] = {nullptr};
        const GType api = gst_meta_api_type_register("OvixTestPlainMetaAPI", tags);
        return gst_meta_register(api, "OvixTestPlainMeta", sizeof(test_meta), test_meta_init,
                                 nullptr, test_meta_transform);
    }();
    static const GstMetaInfo* mem = [] {
        // The memory tag on this API is what marks the metadata as describing the memory, which is
        // the kind the test expects to be dropped.
        static const gchar* tags[] = {GST_META_TAG_MEMORY_STR, nullptr};
        const GType api = gst_meta_api_type_register("OvixTestMemoryMetaAPI", tags);
        return gst_meta_register(api, "OvixTestMemoryMeta", sizeof(test_meta), test_meta_init,
                                 nullptr, test_meta_transform);
    }();
    return memory ? mem : plain;
}

} // namespace

TEST_F(transform_fixture, MetadataFollowsExceptMemoryMeta) {
    // Sixteen bytes are enough because copy_metadata copies only timestamps, flags and metadata,
    // not the content.
    GstBuffer* in = gst_buffer_new_allocate(nullptr, 16, nullptr);
    GST_BUFFER_PTS(in) = 5 * GST_SECOND;
    GST_BUFFER_DURATION(in) = GST_SECOND / 30;
    GST_BUFFER_FLAG_SET(in, GST_BUFFER_FLAG_DISCONT);
    reinterpret_cast<test_meta*>(gst_buffer_add_meta(in, meta_info(false), nullptr))->value = 7;
    reinterpret_cast<test_meta*>(gst_buffer_add_meta(in, meta_info(true), nullptr))->value = 9;
    gst_buffer_add_video_meta(in, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_GRAY8, 4, 4);

    GstBuffer* out = gst_buffer_new_allocate(nullptr, 64, nullptr);
    ASSERT_TRUE(klass->copy_metadata(trans, in, out));
    EXPECT_EQ(GST_BUFFER_PTS(out), 5 * GST_SECOND);
    EXPECT_EQ(GST_BUFFER_DURATION(out), GST_SECOND / 30);
    EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(out, GST_BUFFER_FLAG_DISCONT));
    auto* plain = reinterpret_cast<test_meta*>(gst_buffer_get_meta(out, meta_info(false)->api));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->value, 7);
    EXPECT_EQ(gst_buffer_get_meta(out, meta_info(true)->api), nullptr);
    // Video metadata describes the input's memory layout (its API carries the memory tag): the
    // output has a layout of its own.
    EXPECT_EQ(gst_buffer_get_video_meta(out), nullptr);
    // The output keeps its own 64 bytes; the input's 16 were not appended.
    EXPECT_EQ(gst_buffer_get_size(out), 64u); // no memory was copied

    // A shared output cannot take metadata.
    GstBuffer* shared = gst_buffer_new_allocate(nullptr, 64, nullptr);
    // The extra reference makes the output non-writable, and copy_metadata refuses it by returning
    // FALSE.
    gst_buffer_ref(shared);
    EXPECT_FALSE(klass->copy_metadata(trans, in, shared));
    gst_buffer_unref(shared);
    gst_buffer_unref(shared);
    gst_buffer_unref(out);
    gst_buffer_unref(in);
}

// Planar output of odd sizes: the negotiated buffer size and every plane's offset and stride are
// those of GStreamer's video info for the caps, and with sharpness, denoise or gamma on the
// transform writes nothing past a buffer of exactly that size.
TEST_F(transform_fixture, PlanarOutputFollowsTheVideoInfoLayout) {
    struct size {
        int w;
        int h;
    };
    // Odd widths and heights exercise the rounding in planar layouts. For 6x4 YV12, the Y stride
    // rounds up to 8, the chroma stride is 4 and the chroma height 2, so the planes start at 0, 32
    // and 40, and the size is 48.
    for (const size sz : {size{1921, 1081}, size{641, 481}, size{1921, 1080}, size{6, 4}}) {
        for (const char* format : {"YV12"}) {
            for (const char* setting : {"Sharpness", "Denoise", "Gamma"}) {
                const std::string dims =
                    ",width=" + std::to_string(sz.w) + ",height=" + std::to_string(sz.h);
                SCOPED_TRACE(std::string(format) + dims + " " + setting);
                const std::string outcaps_text = std::string("video/x-raw,format=") + format + dims;
                start("video/x-bayer,format=bggr" + dims, outcaps_text);

                GstCaps* outcaps = gst_caps_from_string(outcaps_text.c_str());
                GstVideoInfo info;
                ASSERT_TRUE(gst_video_info_from_caps(&info, outcaps));
                gst_caps_unref(outcaps);
                ASSERT_EQ(out_size, GST_VIDEO_INFO_SIZE(&info));
                gsize unit = 0;
                GstCaps* caps = gst_caps_from_string(outcaps_text.c_str());
                ASSERT_TRUE(klass->get_unit_size(trans, caps, &unit));
                gst_caps_unref(caps);
                EXPECT_EQ(unit, GST_VIDEO_INFO_SIZE(&info));

                const auto type = state->stream_types().second;
                std::vector<std::uint8_t> base(type.buffer_length);
                // The description is built over a linear buffer, so each plane pointer minus the
                // base gives that plane's offset within the buffer.
                const auto desc = img::make_img_desc_from_linear_memory(type, base.data());
                for (guint i = 0; i < GST_VIDEO_INFO_N_PLANES(&info); ++i) {
                    EXPECT_EQ(desc.planes[i].data - base.data(),
                              static_cast<std::ptrdiff_t>(GST_VIDEO_INFO_PLANE_OFFSET(&info, i)))
                        << "plane " << i;
                    EXPECT_EQ(desc.planes[i].pitch, GST_VIDEO_INFO_PLANE_STRIDE(&info, i))
                        << "plane " << i;
                }

                // All three settings are written on every pass, so only the named one is active
                // and the other two return to neutral values (0, 0 and gamma 1.0) from the
                // previous pass.
                state->set_property(
                    ovixvarnis::varnis_prop::Sharpness,
                    ovixvarnis::prop_value::from_int(std::string(setting) == "Sharpness" ? 5 : 0));
                state->set_property(
                    ovixvarnis::varnis_prop::Denoise,
                    ovixvarnis::prop_value::from_int(std::string(setting) == "Denoise" ? 5 : 0));
                state->set_property(ovixvarnis::varnis_prop::Gamma,
                                    ovixvarnis::prop_value::from_double(
                                        std::string(setting) == "Gamma" ? 2.0 : 1.0));

                // The output buffer holds exactly the frame; a guard follows it in the same memory.
                constexpr gsize guard = 64;
                auto* memory = static_cast<std::uint8_t*>(g_malloc(out_size + guard));
                std::memset(memory, 0xA5, out_size + guard);
                // The memory is out_size + guard bytes, but the buffer exposes only the first
                // out_size of them, so the transform sees an output of exactly the frame size. The
                // 0xA5 guard bytes after it must come back unchanged.
                GstBuffer* out = gst_buffer_new_wrapped_full(
                    GstMemoryFlags(0), memory, out_size + guard, 0, out_size, memory, g_free);
                GstBuffer* in = buffer_of(make_split_bggr(sz.w, sz.h));
                EXPECT_EQ(klass->transform(trans, in, out), GST_FLOW_OK);
                for (gsize i = out_size; i < out_size + guard; ++i) {
                    ASSERT_EQ(memory[i], 0xA5) << "byte " << i - out_size << " past the frame";
                }
                gst_buffer_unref(in);
                gst_buffer_unref(out);
            }
        }
    }
}
