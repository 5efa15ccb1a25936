// The element as GStreamer's own element tests drive theirs: a GstHarness pushes caps and
// buffers into its sink pad and collects the events and buffers that leave its source pad.
// Tiny frames, exact pixels, and settings changed while buffers flow.
//
// The element refuses to start behind a peer that is not a camera source, so the harness drives
// "harnesscamera ! ovixvarnis": a pass-through that offers an empty property provider and the
// source's "device-open"/"device-close" signals, and changes nothing in the buffers.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include "img/img_helper.h"
#include "img_pipe/transform_pipe.h"
#include "lib/gst-helper/src/ovixprop1.0_gobject/property_provider.h"
#include "src/gstovixvarnis/caps_helper.h"

#include <gst/base/gstbasetransform.h>
#include <gst/check/gstharness.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace element_test;

namespace {

struct HarnessCamera {
    GstBaseTransform parent;
    ovixprop1_gobj::ovix_property_provider* provider;
};

struct HarnessCameraClass {
    GstBaseTransformClass parent_class;
};

ovixprop1_gobj::ovix_property_provider* harness_camera_provider(OvixPropertyProvider* self) {
    return reinterpret_cast<HarnessCamera*>(self)->provider;
}

void harness_camera_iface_init(OvixPropertyProviderInterface* iface) {
    ovixprop1_gobj::fill_provider_interface<harness_camera_provider>(iface);
}

G_DEFINE_TYPE_WITH_CODE(HarnessCamera, harness_camera, GST_TYPE_BASE_TRANSFORM,
                        G_IMPLEMENT_INTERFACE(OVIX_TYPE_PROPERTY_PROVIDER,
                                              harness_camera_iface_init))

GstStaticPadTemplate harness_camera_sink =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate harness_camera_src =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void harness_camera_finalize(GObject* object) {
    delete reinterpret_cast<HarnessCamera*>(object)->provider;
    G_OBJECT_CLASS(harness_camera_parent_class)->finalize(object);
}

void harness_camera_class_init(HarnessCameraClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = harness_camera_finalize;
    auto* element_class = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element_class, &harness_camera_sink);
    gst_element_class_add_static_pad_template(element_class, &harness_camera_src);
    gst_element_class_set_static_metadata(element_class, "Harness camera", "Filter",
                                          "Pass-through with an empty property provider", "Caliqo");
    for (const char* name : {"device-open", "device-close"}) {
        g_signal_new(name, G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                     nullptr, G_TYPE_NONE, 0);
    }
    GST_BASE_TRANSFORM_CLASS(klass)->passthrough_on_same_caps = TRUE;
}

void harness_camera_init(HarnessCamera* self) {
    self->provider = new ovixprop1_gobj::ovix_property_provider();
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

void register_harness_camera() {
    static const bool registered = gst_element_register(nullptr, "harnesscamera", GST_RANK_NONE,
                                                        harness_camera_get_type()) != FALSE;
    ASSERT_TRUE(registered);
}

constexpr int width = 64;
constexpr int height = 48;

std::string caps_of(const char* media, const char* format, int w = width, int h = height) {
    return std::string(media) + ",format=" + format + ",width=" + std::to_string(w) +
           ",height=" + std::to_string(h) + ",framerate=30/1";
}

// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> random_frame(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<std::uint8_t> bytes_of(GstBuffer* buffer) {
    std::vector<std::uint8_t> bytes(gst_buffer_get_size(buffer));
    gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
    return bytes;
}

// A harness around one "ovixvarnis" element, negotiated for one pair of caps.
class element_harness {
public:
    // With `proposed`, downstream (the harness) names these allocation parameters; `after`
    // appends elements behind "ovixvarnis" (" ! videoconvert", say).
    element_harness(const std::string& in, const std::string& out,
                    const GstAllocationParams* proposed = nullptr, const std::string& after = "") {
        register_harness_camera();
        h_ = gst_harness_new_parse(("harnesscamera ! ovixvarnis name=varnis" + after).c_str());
        GstElement* varnis = gst_bin_get_by_name(GST_BIN(h_->element), "varnis");
        element_ = varnis;
        gst_object_unref(varnis); // the bin keeps it
        if (proposed != nullptr) {
            gst_harness_set_propose_allocator(h_, nullptr, proposed);
        }
        gst_harness_set_caps_str(h_, in.c_str(), out.c_str());
    }
    ~element_harness() { gst_harness_teardown(h_); }
    element_harness(const element_harness&) = delete;
    element_harness& operator=(const element_harness&) = delete;

    // The "ovixvarnis" element inside the harness.
    GstElement* element() const { return element_; }
    GstHarness* get() const { return h_; }

    // Pushes one frame and returns the bytes of the buffer that leaves the element (empty when
    // the push fails or nothing comes out).
    std::vector<std::uint8_t> transform(const std::vector<std::uint8_t>& frame) {
        GstBuffer* out = push_and_pull(frame);
        if (out == nullptr) {
            return {};
        }
        auto bytes = bytes_of(out);
        gst_buffer_unref(out);
        return bytes;
    }

    // Pushes one frame and returns the buffer that leaves the harness (owned by the caller;
    // null when the push fails or nothing comes out).
    GstBuffer* push_and_pull(const std::vector<std::uint8_t>& frame) {
        GstBuffer* in = gst_buffer_new_allocate(nullptr, frame.size(), nullptr);
        gst_buffer_fill(in, 0, frame.data(), frame.size());
        GST_BUFFER_PTS(in) = pts_;
        GST_BUFFER_DURATION(in) = GST_SECOND / 30;
        pts_ += GST_SECOND / 30;
        if (gst_harness_push(h_, in) != GST_FLOW_OK) {
            return nullptr;
        }
        return gst_harness_try_pull(h_);
    }

private:
    GstHarness* h_ = nullptr;
    GstElement* element_ = nullptr;
    GstClockTime pts_ = 0;
};

// The output of one frame from a fresh element with one software property set beforehand.
struct software_setting {
    const char* name;
    enum { floating, integer, boolean } kind;
    double value;
};

void apply(GstElement* element, const software_setting& s) {
    GError* err = nullptr;
    auto* provider = OVIX_PROPERTY_PROVIDER(element);
    switch (s.kind) {
    case software_setting::floating:
        ovix_property_provider_set_float(provider, s.name, s.value, &err);
        break;
    case software_setting::integer:
        ovix_property_provider_set_integer(provider, s.name, static_cast<gint64>(s.value), &err);
        break;
    case software_setting::boolean:
        ovix_property_provider_set_boolean(provider, s.name, s.value != 0, &err);
        break;
    }
    EXPECT_EQ(err, nullptr) << s.name << ": " << (err != nullptr ? err->message : "");
    g_clear_error(&err);
}

} // namespace

TEST(element_harness, StreamStartCapsAndSegmentLeaveInOrderBeforeTheFirstBuffer) {
    element_harness h(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", "BGRx"));
    ASSERT_FALSE(h.transform(random_frame(width * height, 1)).empty());

    std::vector<GstEventType> order;
    while (GstEvent* e = gst_harness_try_pull_event(h.get())) {
        order.push_back(GST_EVENT_TYPE(e));
        if (GST_EVENT_TYPE(e) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(e, &caps);
            GstCaps* expected = gst_caps_from_string(caps_of("video/x-raw", "BGRx").c_str());
            EXPECT_TRUE(gst_caps_is_equal(caps, expected)) << gst_caps_to_string(caps);
            gst_caps_unref(expected);
        }
        gst_event_unref(e);
    }
    const std::vector<GstEventType> expected{GST_EVENT_STREAM_START, GST_EVENT_CAPS,
                                             GST_EVENT_SEGMENT};
    EXPECT_EQ(order, expected);
}

TEST(element_harness, TimestampsFollowTheBuffer) {
    element_harness h(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", "BGRx"));
    GstBuffer* in = gst_buffer_new_allocate(nullptr, width * height, nullptr);
    gst_buffer_memset(in, 0, 100, width * height);
    GST_BUFFER_PTS(in) = 3 * GST_SECOND;
    GST_BUFFER_DURATION(in) = GST_SECOND / 30;
    ASSERT_EQ(gst_harness_push(h.get(), in), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(h.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(GST_BUFFER_PTS(out), 3 * GST_SECOND);
    EXPECT_EQ(GST_BUFFER_DURATION(out), GST_SECOND / 30);
    EXPECT_EQ(gst_buffer_get_size(out), static_cast<gsize>(width * height * 4));
    gst_buffer_unref(out);
}

// Exact pixels of frames whose result is known without the kernels: a flat Bayer frame stays
// flat in every colour format, and mono samples are copied into all three channels, top line
// first.
TEST(element_harness, FlatBayerAndMonoFramesGiveExactPixels) {
    struct row {
        const char* format;
        int channels;
        bool alpha;
    };
    for (const row r : {row{"BGRx", 4, true}, row{"BGR", 3, false}}) {
        SCOPED_TRACE(r.format);
        element_harness bayer(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", r.format));
        const auto out = bayer.transform(std::vector<std::uint8_t>(width * height, 93));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(width * height * r.channels));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const bool alpha_byte = r.alpha && i % 4 == 3;
            ASSERT_EQ(out[i], alpha_byte ? 255 : 93) << "byte " << i;
        }

        element_harness mono(caps_of("video/x-raw", "GRAY8"), caps_of("video/x-raw", r.format));
        std::vector<std::uint8_t> ramp(width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ramp[y * width + x] = static_cast<std::uint8_t>(3 * y + x);
            }
        }
        const auto grey = mono.transform(ramp);
        ASSERT_EQ(grey.size(), static_cast<std::size_t>(width * height * r.channels));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* px =
                    &grey[(static_cast<std::size_t>(y) * width + x) * r.channels];
                const std::uint8_t v = ramp[y * width + x];
                ASSERT_EQ(px[0], v) << x << "," << y;
                ASSERT_EQ(px[1], v) << x << "," << y;
                ASSERT_EQ(px[2], v) << x << "," << y;
                if (r.alpha) {
                    ASSERT_EQ(px[3], 255) << x << "," << y;
                }
            }
        }
    }
}

// "max-concurrency" only changes how many slices a frame is cut into, never a pixel: changed
// between buffers and, from a second thread, while they flow.
TEST(element_harness, MaxConcurrencyChangesWhileBuffersFlowKeepEveryPixel) {
    const auto frame = random_frame(width * height, 7);
    element_harness h(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", "BGRx"));
    g_object_set(h.element(), "max-concurrency", 1, nullptr);
    const auto expected = h.transform(frame);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(width * height * 4));

    for (int concurrency : {4, 2, 8, 3, 1, 16}) {
        g_object_set(h.element(), "max-concurrency", concurrency, nullptr);
        ASSERT_EQ(h.transform(frame), expected) << "max-concurrency " << concurrency;
    }

    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop; ++i) {
            g_object_set(h.element(), "max-concurrency", 1 + i % 8, nullptr);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40; ++i) {
        const auto out = h.transform(frame);
        if (out != expected) {
            ADD_FAILURE() << "frame " << i << " differs";
            break;
        }
    }
    stop = true;
    changer.join();
}

// A software property changed while the stream runs applies from the next buffer on: the
// frames after the change equal those of an element that had the setting from the start, the
// frames before it equal those of an element without it.
TEST(element_harness, SoftwarePropertiesChangedWhileBuffersFlowApplyFromTheNextBuffer) {
    const auto frame = random_frame(width * height, 11);
    const std::string in = caps_of("video/x-bayer", "bggr");
    const std::string out = caps_of("video/x-raw", "BGRx");
    element_harness plain(in, out);
    const auto before = plain.transform(frame);
    ASSERT_FALSE(before.empty());

    const software_setting settings[] = {
        {"Gamma", software_setting::floating, 2.0},
        {"Saturation", software_setting::floating, 150.0},
        {"Hue", software_setting::floating, 40.0},
        {"SoftwareBrightness", software_setting::floating, 30.0},
        {"Contrast", software_setting::integer, 40},
        {"Sharpness", software_setting::integer, 7},
        {"Denoise", software_setting::integer, 10},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        element_harness fresh(in, out);
        apply(fresh.element(), s);
        const auto with_setting = fresh.transform(frame);
        ASSERT_FALSE(with_setting.empty());
        EXPECT_NE(with_setting, before) << "the setting changes nothing on this frame";

        element_harness running(in, out);
        ASSERT_EQ(running.transform(frame), before);
        ASSERT_EQ(running.transform(frame), before);
        apply(running.element(), s);
        EXPECT_EQ(running.transform(frame), with_setting);
        EXPECT_EQ(running.transform(frame), with_setting);
    }
}

// Caps can change between buffers of a running stream: the next buffer has the new format.
TEST(element_harness, RenegotiationBetweenBuffersSwitchesTheOutputFormat) {
    element_harness h(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", "BGRx"));
    const auto flat = std::vector<std::uint8_t>(width * height, 60);
    ASSERT_EQ(h.transform(flat).size(), static_cast<std::size_t>(width * height * 4));

    gst_harness_set_caps_str(h.get(), caps_of("video/x-bayer", "bggr", 32, 16).c_str(),
                             caps_of("video/x-raw", "BGR", 32, 16).c_str());
    const auto out = h.transform(std::vector<std::uint8_t>(32 * 16, 60));
    ASSERT_EQ(out.size(), static_cast<std::size_t>(32 * 16 * 3));
    for (auto b : out) {
        ASSERT_EQ(b, 60);
    }
}

// Output buffers come from a pool whatever downstream proposes: the same few frames go round
// (nothing is allocated, nor its pages first touched, per frame), each starting on a cache line
// or on downstream's coarser alignment. Downstream here is the harness, which always names an
// allocator and its parameters.
TEST(element_harness, OutputFramesGoRoundAPoolOfAlignedBuffers) {
    const std::size_t alignments[] = {1, 16, 64, 256};
    for (const std::size_t alignment : alignments) {
        SCOPED_TRACE(alignment);
        GstAllocationParams params;
        gst_allocation_params_init(&params);
        params.align = alignment - 1;
        element_harness h(caps_of("video/x-bayer", "bggr"), caps_of("video/x-raw", "BGRx"),
                          &params);

        std::set<const void*> frames;
        for (int i = 0; i < 12; ++i) {
            GstBuffer* in = gst_buffer_new_allocate(nullptr, width * height, nullptr);
            gst_buffer_memset(in, 0, 40, width * height);
            ASSERT_EQ(gst_harness_push(h.get(), in), GST_FLOW_OK);
            GstBuffer* out = gst_harness_pull(h.get());
            ASSERT_NE(out, nullptr);
            EXPECT_NE(out->pool, nullptr) << "frame " << i;
            GstMapInfo map;
            ASSERT_TRUE(gst_buffer_map(out, &map, GST_MAP_READ));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(map.data) %
                          std::max<std::size_t>(64, alignment),
                      0u)
                << "frame " << i;
            frames.insert(map.data);
            gst_buffer_unmap(out, &map);
            gst_buffer_unref(out);
        }
        EXPECT_LE(frames.size(), 3u);
    }
}

// The output states its lines for GStreamer's own elements: video meta with the strides the
// element wrote. Packed lines of 641 GRAY8 or GRAY16_LE pixels, or of 642 BGR or Bayer pixels,
// are not the multiple of 4 bytes GStreamer takes without meta.
TEST(element_harness, OutputBuffersCarryVideoMetaWithThePackedStrides) {
    struct row {
        const char* in_media;
        const char* in_format;
        const char* out_media;
        const char* out_format;
        int w;
        int bytes_per_pixel;
    };
    const row rows[] = {
        {"video/x-raw", "GRAY8", "video/x-raw", "GRAY8", 641, 1},
        {"video/x-raw", "GRAY16_LE", "video/x-raw", "GRAY16_LE", 641, 2},
        {"video/x-bayer", "bggr", "video/x-raw", "BGR", 642, 3},
        {"video/x-bayer", "bggr", "video/x-bayer", "bggr", 642, 1},
        {"video/x-bayer", "bggr", "video/x-raw", "BGRx", 642, 4},
    };
    constexpr int h = 6;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.in_format) + " -> " + r.out_format);
        const int in_bpp = std::string(r.in_format) == "GRAY16_LE" ? 2 : 1;
        element_harness harness(caps_of(r.in_media, r.in_format, r.w, h),
                                caps_of(r.out_media, r.out_format, r.w, h));
        GstBuffer* out = harness.push_and_pull(random_frame(std::size_t(r.w) * h * in_bpp, 3));
        ASSERT_NE(out, nullptr);
        const GstVideoMeta* meta = gst_buffer_get_video_meta(out);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->width, static_cast<guint>(r.w));
        EXPECT_EQ(meta->height, static_cast<guint>(h));
        EXPECT_EQ(meta->n_planes, 1u);
        EXPECT_EQ(meta->offset[0], 0u);
        EXPECT_EQ(meta->stride[0], r.w * r.bytes_per_pixel);
        const GstVideoFormat expected = std::string(r.out_media) == "video/x-raw"
                                            ? gst_video_format_from_string(r.out_format)
                                            : GST_VIDEO_FORMAT_UNKNOWN;
        EXPECT_EQ(meta->format, expected);
        gst_buffer_unref(out);
    }
}

// The issue as a user meets it: "ovixvarnis ! video/x-raw,format=GRAY8 ! videoconvert" at 641
// pixels a line reproduces every line of the picture.
TEST(element_harness, VideoconvertReadsEveryLineOfAnOddWidthGreyFrame) {
    constexpr int w = 641;
    constexpr int h = 9;
    element_harness harness(caps_of("video/x-raw", "GRAY8", w, h),
                            caps_of("video/x-raw", "GRAY16_LE", w, h), nullptr,
                            " ! video/x-raw,format=GRAY8 ! videoconvert");
    const auto frame = random_frame(std::size_t(w) * h, 9);
    GstBuffer* out = harness.push_and_pull(frame);
    ASSERT_NE(out, nullptr);

    GstVideoInfo info;
    GstCaps* caps = gst_caps_from_string(caps_of("video/x-raw", "GRAY16_LE", w, h).c_str());
    ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
    gst_caps_unref(caps);
    GstVideoFrame mapped;
    ASSERT_TRUE(gst_video_frame_map(&mapped, &info, out, GST_MAP_READ));
    int wrong_lines = 0;
    for (int y = 0; y < h; ++y) {
        const auto* line =
            reinterpret_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)) +
            static_cast<std::ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint16_t v =
                static_cast<std::uint16_t>(line[2 * x] | (line[2 * x + 1] << 8));
            if ((v >> 8) != frame[std::size_t(y) * w + x]) {
                ++wrong_lines;
                break;
            }
        }
    }
    gst_video_frame_unmap(&mapped);
    gst_buffer_unref(out);
    EXPECT_EQ(wrong_lines, 0) << "of " << h << " lines";
}

// A flat colour field in a BGGR mosaic.
std::vector<std::uint8_t> flat_bggr(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> frame(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool red = (x & 1) && (y & 1);
            const bool blue = !(x & 1) && !(y & 1);
            frame[std::size_t(y) * w + x] = red ? r : blue ? b : g;
        }
    }
    return frame;
}

// Bayer frames of every size the caps accept leave the element demosaiced: odd widths and
// heights, and frames smaller than any demosaic kernel serves. Two frames of different colours in
// a row: every pixel of the second output has the second colour (no byte unwritten or kept from
// the frame before), the colour a 64 x 48 frame gets.
TEST(element_harness, BayerFramesOfOddAndTinySizesAreDemosaicedWhole) {
    struct row {
        const char* format;
        int w, h;
    };
    const row rows[] = {
        {"BGRx", 641, 481}, {"BGRx", 640, 481}, {"BGRx", 641, 480}, {"BGR", 641, 481},
        {"YV12", 641, 481}, {"YV12", 641, 480}, {"BGRx", 2, 2},     {"BGR", 2, 2},
        {"YV12", 2, 2},     {"YV12", 4, 4},     {"YV12", 4, 2},     {"BGRx", 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.format) + " " + std::to_string(r.w) + "x" + std::to_string(r.h));
        auto output_of = [&](int w, int h, std::uint8_t red) {
            element_harness harness(caps_of("video/x-bayer", "bggr", w, h),
                                    caps_of("video/x-raw", r.format, w, h));
            // Software white balance would measure the frames, and a tiny frame measures
            // differently: the colours compared are the demosaic's alone.
            GError* err = nullptr;
            ovix_property_provider_set_enumeration(OVIX_PROPERTY_PROVIDER(harness.element()),
                                                   "BalanceWhiteAuto", "Off", &err);
            EXPECT_EQ(err, nullptr);
            g_clear_error(&err);
            (void)harness.transform(flat_bggr(w, h, 30, 90, 160));
            GstBuffer* out = harness.push_and_pull(flat_bggr(w, h, red, 120, 60));
            EXPECT_NE(out, nullptr);
            return out;
        };
        GstBuffer* expected = output_of(64, 48, 200);
        GstBuffer* out = output_of(r.w, r.h, 200);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(out, nullptr);
        GstVideoInfo info;
        GstVideoInfo reference_info;
        GstCaps* caps = gst_caps_from_string(caps_of("video/x-raw", r.format, r.w, r.h).c_str());
        GstCaps* reference_caps =
            gst_caps_from_string(caps_of("video/x-raw", r.format, 64, 48).c_str());
        ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
        ASSERT_TRUE(gst_video_info_from_caps(&reference_info, reference_caps));
        gst_caps_unref(caps);
        gst_caps_unref(reference_caps);
        GstVideoFrame frame;
        GstVideoFrame reference;
        ASSERT_TRUE(gst_video_frame_map(&frame, &info, out, GST_MAP_READ));
        ASSERT_TRUE(gst_video_frame_map(&reference, &reference_info, expected, GST_MAP_READ));
        const bool one_colour = r.w == 1 || r.h == 1; // a mosaic one pixel wide lacks a colour
        std::string wrong;
        for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame) && wrong.empty(); ++p) {
            const int pixel = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p);
            const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, p) * pixel;
            const auto* first =
                static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&reference, p));
            for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p) && wrong.empty(); ++y) {
                const auto* line =
                    static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p)) +
                    static_cast<std::ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
                for (int x = 0; x < width; ++x) {
                    if (!one_colour && std::abs(line[x] - first[x % pixel]) > 3) {
                        wrong = "plane " + std::to_string(p) + " line " + std::to_string(y) +
                                " byte " + std::to_string(x) + " is " + std::to_string(line[x]) +
                                ", not " + std::to_string(first[x % pixel]);
                        break;
                    }
                }
            }
        }
        EXPECT_TRUE(wrong.empty()) << wrong;
        gst_video_frame_unmap(&reference);
        gst_video_frame_unmap(&frame);
        gst_buffer_unref(expected);
        gst_buffer_unref(out);
    }
}

namespace {

// Memory as an earlier user left it: every allocation of this allocator starts filled with one
// byte value. The memories are the system allocator's, which also frees them.
struct PoisonAllocator {
    GstAllocator parent;
    guint8 value;
};

struct PoisonAllocatorClass {
    GstAllocatorClass parent_class;
};

G_DEFINE_TYPE(PoisonAllocator, poison_allocator, GST_TYPE_ALLOCATOR)

GstMemory* poison_allocator_alloc(GstAllocator* allocator, gsize size,
                                  GstAllocationParams* params) {
    GstAllocator* system = gst_allocator_find(GST_ALLOCATOR_SYSMEM);
    GstMemory* memory = gst_allocator_alloc(system, size, params);
    gst_object_unref(system);
    GstMapInfo map;
    if (memory != nullptr && gst_memory_map(memory, &map, GST_MAP_WRITE)) {
        std::memset(map.data, reinterpret_cast<PoisonAllocator*>(allocator)->value, map.size);
        gst_memory_unmap(memory, &map);
    }
    return memory;
}

void poison_allocator_free(GstAllocator*, GstMemory*) {}

void poison_allocator_class_init(PoisonAllocatorClass* klass) {
    GST_ALLOCATOR_CLASS(klass)->alloc = poison_allocator_alloc;
    GST_ALLOCATOR_CLASS(klass)->free = poison_allocator_free;
}

void poison_allocator_init(PoisonAllocator*) {}

GstAllocator* new_poison_allocator(guint8 value) {
    auto* allocator =
        static_cast<PoisonAllocator*>(g_object_new(poison_allocator_get_type(), nullptr));
    gst_object_ref_sink(allocator);
    allocator->value = value;
    return GST_ALLOCATOR(allocator);
}

std::string caps_of_fourcc(img::fourcc fcc, img::dim size) {
    const auto descr = img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(fcc));
    return caps_of(std::string(descr.media_type).c_str(), std::string(descr.format).c_str(),
                   size.cx, size.cy);
}

// Downstream offers a pool of its own whose video buffers have padded lines and planes (lines
// of a stride aligned to 32 bytes with 5 pixels beyond each line, 2 lines above and 3 below each
// plane), in memory that starts filled with the poison given as the probe's data.
GstPadProbeReturn offer_padded_video_pool(GstPad*, GstPadProbeInfo* info, gpointer poison) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    GstVideoInfo video;
    if (caps == nullptr || !gst_video_info_from_caps(&video, caps)) {
        return GST_PAD_PROBE_OK;
    }
    GstVideoAlignment alignment;
    gst_video_alignment_reset(&alignment);
    alignment.padding_top = 2;
    alignment.padding_bottom = 3;
    alignment.padding_right = 5;
    for (auto& stride_align : alignment.stride_align) {
        stride_align = 31;
    }
    gst_video_info_align(&video, &alignment);
    GstBufferPool* pool = gst_video_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, static_cast<guint>(video.size), 2, 0);
    GstAllocator* allocator = new_poison_allocator(static_cast<guint8>(GPOINTER_TO_UINT(poison)));
    gst_buffer_pool_config_set_allocator(config, allocator, nullptr);
    gst_object_unref(allocator);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_ALIGNMENT);
    gst_buffer_pool_config_set_video_alignment(config, &alignment);
    EXPECT_TRUE(gst_buffer_pool_set_config(pool, config));
    gst_query_add_allocation_pool(query, pool, static_cast<guint>(video.size), 2, 0);
    gst_object_unref(pool);
    return GST_PAD_PROBE_OK;
}

// The whole output buffer of one frame converted by a fresh element whose output memory starts
// filled with `poison`: memory of downstream's allocator, or with `padded_pool` of downstream's
// pool of padded video buffers.
std::vector<std::uint8_t> output_over_poison(img::fourcc from, img::fourcc to, img::dim in_size,
                                             img::dim out_size,
                                             const std::vector<std::uint8_t>& frame, guint8 poison,
                                             bool padded_pool = false) {
    register_harness_camera();
    GstHarness* h = gst_harness_new_parse("harnesscamera ! ovixvarnis name=varnis");
    gst_harness_set_propose_allocator(h, new_poison_allocator(poison), nullptr);
    if (padded_pool) {
        GstElement* varnis = gst_bin_get_by_name(GST_BIN(h->element), "varnis");
        GstPad* src = gst_element_get_static_pad(varnis, "src");
        gst_pad_add_probe(
            src, GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PULL),
            offer_padded_video_pool, GUINT_TO_POINTER(poison), nullptr);
        gst_object_unref(src);
        gst_object_unref(varnis);
    }
    gst_harness_set_caps_str(h, caps_of_fourcc(from, in_size).c_str(),
                             caps_of_fourcc(to, out_size).c_str());
    GstBuffer* in = gst_buffer_new_allocate(nullptr, frame.size(), nullptr);
    gst_buffer_fill(in, 0, frame.data(), frame.size());
    std::vector<std::uint8_t> bytes;
    if (gst_harness_push(h, in) == GST_FLOW_OK) {
        if (GstBuffer* out = gst_harness_try_pull(h)) {
            bytes = bytes_of(out);
            gst_buffer_unref(out);
        }
    }
    gst_harness_teardown(h);
    return bytes;
}

} // namespace

// One conversion the element offers, into memory of downstream's allocator or, with
// `padded_pool`, into downstream's own pool of padded buffers.
struct output_conversion {
    img::fourcc from;
    img::fourcc to;
    bool padded_pool;
};

// Every advertised pair of formats (the four colour orders of a Bayer layout take the same path:
// "BGGR" stands for them), and the raw video formats into downstream's padded pool.
std::vector<output_conversion> output_conversions() {
    std::vector<output_conversion> conversions;
    const auto has_caps = [](img::fourcc f) {
        return !img_lib::gst::fourcc_to_gst_caps_descr(img::to_uint(f)).media_type.empty();
    };
    const auto stands_for_its_path = [](img::fourcc f) {
        return !img::is_bayer_fcc(f) || img::fcc_to_string(f).rfind("BGGR", 0) == 0;
    };
    for (const auto from : img_pipe::get_transform_pipe_src_fccs(img::fourcc::none)) {
        for (const auto to : img_pipe::get_transform_pipe_dst_fccs(from)) {
            if (has_caps(from) && has_caps(to) && stands_for_its_path(from)) {
                conversions.push_back({from, to, false});
            }
        }
    }
    for (const auto& [from, to] : {std::pair{img::fourcc::BA81, img::fourcc::YV12},
                                   std::pair{img::fourcc::BA81, img::fourcc::BGR3},
                                   std::pair{img::fourcc::BA81, img::fourcc::BGR4},
                                   std::pair{img::fourcc::Y800, img::fourcc::Y800},
                                   std::pair{img::fourcc::Y16, img::fourcc::Y16}}) {
        conversions.push_back({from, to, true});
    }
    return conversions;
}

void PrintTo(const output_conversion& c, std::ostream* os) {
    *os << img::fcc_to_string(c.from) << " -> " << img::fcc_to_string(c.to)
        << (c.padded_pool ? ", downstream's padded pool" : "");
}

std::string name_of(const ::testing::TestParamInfo<output_conversion>& info) {
    std::string name = img::fcc_to_string(info.param.from) + "_to_" +
                       img::fcc_to_string(info.param.to) +
                       (info.param.padded_pool ? "_downstream_pool" : "");
    for (auto& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name;
}

class every_output_byte : public ::testing::TestWithParam<output_conversion> {};

// Every byte of every output buffer is the element's own: the padding at the end of the lines
// and below the last line of each plane, the chroma of odd sizes, and every pixel. The same
// frame is converted twice, into memory that first held 0x00 and then 0xFF; the two outputs are
// identical. Odd sizes and the smallest ones are the sizes whose lines do not fill their planes.
TEST_P(every_output_byte, IsWrittenWhateverTheMemoryHeldBefore) {
    const auto& c = GetParam();
    const img::dim sizes[] = {{2, 2}, {639, 479}, {641, 481}, {1, 5}};
    std::uint32_t seed = 0;
    for (const auto size : sizes) {
        const bool polarized = img::is_polarization_cam_format(c.from);
        const img::dim out_size = polarized ? img::dim{size.cx / 2, size.cy / 2} : size;
        if (out_size.cx == 0 || out_size.cy == 0) {
            continue; // no such output
        }
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        const auto frame = random_frame(img::calc_img_size(c.from, size), ++seed);
        const auto low =
            output_over_poison(c.from, c.to, size, out_size, frame, 0x00, c.padded_pool);
        const auto high =
            output_over_poison(c.from, c.to, size, out_size, frame, 0xFF, c.padded_pool);
        ASSERT_GE(low.size(), img::calc_img_size(c.to, out_size));
        if (c.padded_pool) {
            ASSERT_GT(low.size(), img::calc_img_size(c.to, out_size)) << "no padded layout";
        }
        ASSERT_EQ(low.size(), high.size());
        const auto differs = std::mismatch(low.begin(), low.end(), high.begin());
        EXPECT_TRUE(differs.first == low.end())
            << "byte " << (differs.first - low.begin()) << " of " << low.size()
            << " kept what the memory held";
    }
}

INSTANTIATE_TEST_SUITE_P(element_harness, every_output_byte,
                         ::testing::ValuesIn(output_conversions()), name_of);
