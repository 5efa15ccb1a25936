// Streaming "ovixsrc": frames, exposure, trigger, playback and device loss.
#include "sim_test_support.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace sim_test;

namespace {

// Fixture owning at most one pipeline and one temporary file at a time. TearDown releases both,
// and the cut test also calls it by hand between rounds, so it must cope with a null pipeline and
// an empty path.
class Streaming : public GstTest {
protected:
    void TearDown() override {
        if (pipeline_) {
            // The pipeline goes to NULL before its reference is dropped, so streaming stops before
            // the elements are released.
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        }
        pipeline_.reset();
        if (!file_.empty()) {
            g_remove(file_.c_str());
        }
    }
    // Builds "ovixsrc ... ! caps ! appsink" and starts it.
    void start(const std::string& src, const std::string& caps, bool play = true) {
        // Each call replaces pipeline_, so callers that start again first set the old pipeline to
        // NULL. The name source lets camera() and by_name find the camera element, and
        // max-buffers=64 bounds the sink's queue, which is why later tests pull more than 64
        // frames to get past frames made before a change.
        pipeline_ = launch(src + " name=source ! " + caps +
                           " ! appsink name=sink sync=false max-buffers=64");
        ASSERT_TRUE(pipeline_);
        // With play=false the pipeline stays in NULL, so a test can set properties in READY or add
        // a pad probe before any data flows.
        if (play) {
            ASSERT_NE(gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING),
                      GST_STATE_CHANGE_FAILURE);
        }
    }
    // Valid only while pipeline_ holds the element named source.
    OvixPropertyProvider* camera() { return provider_of(by_name(pipeline_.get(), "source")); }
    // Plays the file of identical frames, cuts it, and expects the frames up to the cut, then the
    // error.
    void expect_cut_ends_the_stream(const std::string& path, const std::vector<guint8>& frame);
    // Creates an empty temporary file and closes its descriptor at once, because the tests write
    // it again by path. It records the path so TearDown removes it, and a later call overwrites
    // file_, so only the latest path is removed.
    std::string temp_file() {
        gchar* name = nullptr;
        int fd = g_file_open_tmp("ovixsim-XXXXXX.raw", &name, nullptr);
        close(fd);
        file_ = name;
        g_free(name);
        return file_;
    }

    // Null until start; tests set it to NULL before reuse.
    ElementPtr pipeline_;
    // Empty unless temp_file was called.
    std::string file_;
};

// Sum of absolute differences of horizontal neighbours: falls when the picture blurs.
double sharpness(const std::vector<guint8>& f, int width) {
    double sum = 0;
    for (size_t i = 1; i < f.size(); ++i) {
        // Skips indexes that begin a row, so the last pixel of one row is never compared with the
        // first of the next; with width 64, i = 64 and i = 128 are skipped.
        if (i % width != 0) {
            sum += std::abs(int(f[i]) - int(f[i - 1]));
        }
    }
    return sum;
}

// Returns only the last of the pulled frames; the earlier ones drain frames made under older
// settings. A count of 0 returns an empty vector.
std::vector<guint8> frame_after(GstElement* pipeline, int frames) {
    std::vector<guint8> f;
    for (int i = 0; i < frames; ++i) { // more than the sink can queue
        f = pull(pipeline);
    }
    return f;
}

} // namespace

TEST_F(Streaming, DeliversFramesOfTheNegotiatedFormatAndSize) {
    // Expected bytes at 64x48: 8-bit Bayer and GRAY8 take one byte per pixel, while bggr16 and
    // YUY2 take two. For example, YUY2 is 64*48*2 = 6144.
    struct {
        const char* caps;
        size_t bytes;
    } table[] = {
        {"video/x-bayer,format=bggr", 64 * 48},
        {"video/x-bayer,format=bggr16", 64 * 48 * 2},
        {"video/x-raw,format=YUY2", 64 * 48 * 2},
        {"video/x-raw,format=GRAY8", 64 * 48},
    };
    // start replaces pipeline_ each round, which is why the body ends by setting the old one to
    // NULL.
    for (const auto& row : table) {
        start("ovixsrc serial=9001", row.caps);
        auto a = pull(pipeline_.get());
        auto b = pull(pipeline_.get());
        EXPECT_EQ(a.size(), row.bytes) << row.caps;
        EXPECT_EQ(b.size(), row.bytes) << row.caps;
        EXPECT_GT(mean(a), 5.0) << row.caps; // not black
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    }
}

TEST_F(Streaming, BayerFrameShowsTheSensorCastAndWhiteBalanceRemovesIt) {
    start("ovixsrc serial=9001",
          "video/x-bayer,format=rggb16"); // not offered: negotiation must fail
    // An empty result means no frame came within half a second, because negotiation failed.
    EXPECT_TRUE(pull(pipeline_.get(), GST_SECOND / 2).empty());
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);

    // Channel means of an 8-bit bggr frame: blue at (even, even), red at (odd, odd).
    auto channel_means = [](const std::vector<guint8>& f) {
        double r = 0, g = 0, b = 0;
        // Steps by two in both axes, so each 2x2 tile adds one blue, one green and one red sample.
        // The green at (odd, even) is left out, so each sum counts 32*24 = 768 samples and the
        // three sums compare directly.
        for (int y = 0; y < 48; y += 2) {
            for (int x = 0; x < 64; x += 2) {
                b += f[y * 64 + x];
                g += f[y * 64 + x + 1];
                r += f[(y + 1) * 64 + x + 1];
            }
        }
        return std::array<double, 3>{r, g, b};
    };
    start("ovixsrc serial=9001", "video/x-bayer,format=bggr");
    GErrorHolder e;
    // Automatic balance off and unit channel gains leave the sensor's own cast in the raw data.
    ovix_property_provider_set_enumeration(camera(), "BalanceWhiteAuto", "Off", e.out());
    for (const char* gain : {"BalanceWhiteRed", "BalanceWhiteGreen", "BalanceWhiteBlue"}) {
        ovix_property_provider_set_float(camera(), gain, 1.0, e.out());
    }
    ASSERT_EQ(e.err, nullptr);
    // Seventy frames is more than the 64 the sink queues, so the frame measured was made under the
    // new gains.
    auto cast = channel_means(frame_after(pipeline_.get(), 70));
    EXPECT_LT(cast[0], 0.75 * cast[1]); // red weaker than green
    EXPECT_LT(cast[2], 0.9 * cast[1]);  // blue weaker than green
    // Once acts a single time: the test expects it to read back Off at once, while its balancing
    // shows in later frames.
    ovix_property_provider_set_enumeration(camera(), "BalanceWhiteAuto", "Once", e.out());
    ASSERT_EQ(e.err, nullptr);
    EXPECT_STREQ(ovix_property_provider_get_enumeration(camera(), "BalanceWhiteAuto", nullptr),
                 "Off");
    auto neutral = channel_means(frame_after(pipeline_.get(), 70));
    // After the one-shot balance, red and blue must be within 8% of green.
    EXPECT_NEAR(neutral[0] / neutral[1], 1.0, 0.08);
    EXPECT_NEAR(neutral[2] / neutral[1], 1.0, 0.08);
}

TEST_F(Streaming, ExposureChangesTheBrightnessOfTheNextFrames) {
    start("ovixsrc serial=9002", "video/x-raw,format=GRAY8,width=32,height=24");
    GErrorHolder e;
    ovix_property_provider_set_float(camera(), "ExposureTime", 2000.0, e.out());
    ASSERT_EQ(e.err, nullptr);
    // Frames made before the change may still be queued in the sink.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    start("ovixsrc serial=9002", "video/x-raw,format=GRAY8,width=32,height=24");
    ovix_property_provider_set_float(camera(), "ExposureTime", 2000.0, e.out());
    ASSERT_EQ(e.err, nullptr);
    double dark = 0;
    // Eighty pulls pass the 64 queued frames, so dark is measured with ExposureTime 2000.
    for (int i = 0; i < 80; ++i) {
        dark = mean(pull(pipeline_.get()));
    }
    ovix_property_provider_set_float(camera(), "ExposureTime", 4000.0, e.out());
    ASSERT_EQ(e.err, nullptr);
    double bright = 0;
    for (int i = 0; i < 80; ++i) { // more than the sink can queue
        bright = mean(pull(pipeline_.get()));
    }
    EXPECT_GT(dark, 3.0);
    // Doubling ExposureTime from 2000 to 4000 must double the mean within 0.25; for example, 20
    // becomes about 40. dark above 3 keeps the ratio away from the black end.
    EXPECT_NEAR(bright / dark, 2.0, 0.25);
    // Gain in dB works the same way: +6 dB doubles again.
    ovix_property_provider_set_float(camera(), "Gain", 6.0, e.out());
    double gained = 0;
    for (int i = 0; i < 80; ++i) {
        gained = mean(pull(pipeline_.get()));
    }
    // +6 dB is a factor of 10^(6/20), about 1.995, hence the expected ratio of 2 within 0.3.
    EXPECT_NEAR(gained / bright, 2.0, 0.3);
}

TEST_F(Streaming, SoftwareTriggerDeliversOneFramePerCommand) {
    start("ovixsrc serial=9002", "video/x-raw,format=GRAY8,width=32,height=24", false);
    // TriggerMode is switched in READY, before streaming, so the first frames in PLAYING already
    // wait for a trigger.
    ASSERT_EQ(gst_element_set_state(pipeline_.get(), GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    GErrorHolder e;
    ovix_property_provider_set_enumeration(camera(), "TriggerMode", "On", e.out());
    ASSERT_EQ(e.err, nullptr);
    ASSERT_NE(gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_TRUE(pull(pipeline_.get(), GST_MSECOND * 150).empty()); // nothing without a trigger
    // Rounds of 1, 2 and 3 commands. Each round expects exactly n frames and then 100 ms with
    // none, so a lost or an extra trigger fails.
    for (int n = 1; n <= 3; ++n) {
        for (int i = 0; i < n; ++i) {
            ovix_property_provider_set_command(camera(), "TriggerSoftware", e.out());
        }
        ASSERT_EQ(e.err, nullptr);
        for (int i = 0; i < n; ++i) {
            // 32*24 = 768 bytes of GRAY8.
            EXPECT_EQ(pull(pipeline_.get()).size(), 32u * 24u) << n;
        }
        EXPECT_TRUE(pull(pipeline_.get(), GST_MSECOND * 100).empty()) << n;
    }
    // Back to free running.
    ovix_property_provider_set_enumeration(camera(), "TriggerMode", "Off", e.out());
    // Back in Off, a frame arrives with no command.
    EXPECT_FALSE(pull(pipeline_.get()).empty());
}

TEST_F(Streaming, PlaybackDeliversTheFileByteForByteInACycle) {
    const std::string path = temp_file();
    std::vector<std::vector<guint8>> frames(3, std::vector<guint8>(64 * 48));
    {
        std::ofstream out(path, std::ios::binary);
        for (size_t k = 0; k < frames.size(); ++k) {
            for (size_t i = 0; i < frames[k].size(); ++i) {
                // The pattern i*7 + k*31, cut to a byte, differs between frames, so a frame out of
                // order fails the compare. For example, pixel 0 is 0, 31 and 62 for k = 0, 1 and
                // 2.
                frames[k][i] = static_cast<guint8>(i * 7 + k * 31);
            }
            out.write(reinterpret_cast<const char*>(frames[k].data()), frames[k].size());
        }
        out.write("xyz", 3); // a trailing partial frame is ignored
    }
    start("ovixsrc serial=9001 sim-free-run=true sim-file=" + path,
          "video/x-bayer,format=bggr,width=64,height=48");
    // Seven pulls run past the end of the three-frame file twice: frames 0, 1, 2, 0, 1, 2, 0.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pull(pipeline_.get()), frames[i % 3]) << i;
    }

    // The camera's own colour and automatics stay out of the way.
    GErrorHolder e;
    // During playback, the colour gains read 1.0 and the automatics read Off.
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(camera(), "BalanceWhiteRed", e.out()), 1.0);
    EXPECT_DOUBLE_EQ(ovix_property_provider_get_float(camera(), "BalanceWhiteBlue", e.out()), 1.0);
    EXPECT_STREQ(ovix_property_provider_get_enumeration(camera(), "ExposureAuto", e.out()), "Off");
    EXPECT_STREQ(ovix_property_provider_get_enumeration(camera(), "BalanceWhiteAuto", e.out()),
                 "Off");
    // This single check covers all four reads above it.
    EXPECT_EQ(e.err, nullptr);
    // Writing an automatic during playback is refused with OVIX_ERROR_PROPERTY_NOT_WRITEABLE.
    ovix_property_provider_set_enumeration(camera(), "BalanceWhiteAuto", "Continuous", e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_PROPERTY_NOT_WRITEABLE);
}

TEST_F(Streaming, FileShorterThanOneFrameIsRefused) {
    const std::string path = temp_file();
    {
        std::ofstream out(path, std::ios::binary);
        // One byte short of the 3072 bytes a 64x48 8-bit frame needs.
        out << std::string(64 * 48 - 1, 'x');
    }
    start("ovixsrc serial=9001 sim-free-run=true sim-file=" + path,
          "video/x-bayer,format=bggr,width=64,height=48");
    // A null result means no error was posted. The message belongs to the test, hence the unref
    // below.
    GstMessage* msg = wait_error(pipeline_.get());
    ASSERT_NE(msg, nullptr);
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    EXPECT_NE(std::string(err->message).find("shorter than one frame"), std::string::npos)
        << err->message;
    g_error_free(err);
    gst_message_unref(msg);
    // No frame follows the error.
    EXPECT_TRUE(pull(pipeline_.get(), GST_MSECOND * 100).empty());
}

// A file cut while it plays: the frames already handed out stay readable (they are copies, not
// pages of the file, which would raise SIGBUS), and the stream ends with an error once not even
// one frame is left. A small file plays from a copy in memory, a large one (above 64 MB) is read
// frame by frame: both end the same way.
TEST_F(Streaming, FileCutWhilePlayingEndsTheStreamWithAnError) {
    // Four frames (12288 bytes) take the in-memory path. 23000 frames of 3072 bytes come to
    // 70,656,000 bytes, above the 64 MB named above, so they take the frame-by-frame path.
    for (const int frames_in_file : {4, 23000}) {
        SCOPED_TRACE(frames_in_file);
        // Stops the previous round's pipeline and removes its file before the next round; gtest
        // still calls TearDown once more at the end.
        TearDown();
        const std::string path = temp_file();
        // Every byte is 77, so every frame read before the cut must equal this one vector.
        const std::vector<guint8> frame(64 * 48, 77);
        {
            std::ofstream out(path, std::ios::binary);
            for (int k = 0; k < frames_in_file; ++k) {
                out.write(reinterpret_cast<const char*>(frame.data()), frame.size());
            }
        }
        expect_cut_ends_the_stream(path, frame);
    }
}

// The frames of a file in memory are views of one copy: an element that writes into the first
// frame it gets (here a probe on the source's pad, holding the only reference) writes into a copy
// of its own, and the later views of the same part of the file are unchanged.
TEST_F(Streaming, AnElementWritingIntoAPlaybackFrameChangesNoLaterFrame) {
    const std::string path = temp_file();
    std::vector<std::vector<guint8>> frames(2, std::vector<guint8>(64 * 48));
    {
        std::ofstream out(path, std::ios::binary);
        for (size_t k = 0; k < frames.size(); ++k) {
            // Frame k is filled with 10 + k, so the frames are all 10 or all 11.
            std::fill(frames[k].begin(), frames[k].end(), static_cast<guint8>(10 + k));
            out.write(reinterpret_cast<const char*>(frames[k].data()), frames[k].size());
        }
    }
    start("ovixsrc serial=9001 sim-free-run=true sim-file=" + path,
          "video/x-bayer,format=bggr,width=64,height=48", false);
    // The pipeline is not playing yet, so the probe is in place before the first buffer passes.
    GstPad* pad = gst_element_get_static_pad(by_name(pipeline_.get(), "source"), "src");
    // The probe's flag lives as long as the probe: the stream runs on until TearDown.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            // The flag makes only the first buffer get zeroed.
            auto* done = static_cast<bool*>(data);
            if (!*done) {
                *done = true;
                // gst_buffer_make_writable copies the buffer when it is shared. The result must be
                // stored back into the probe info so the copy, not the original, travels on.
                GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
                GstMapInfo map;
                // Zeroing the mapped copy gives the all-zero first frame that the sink expects.
                if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
                    std::fill(map.data, map.data + map.size, guint8{0});
                    gst_buffer_unmap(buffer, &map);
                }
            }
            return GST_PAD_PROBE_OK;
        },
        new bool(false), [](gpointer data) { delete static_cast<bool*>(data); });
    // The pad keeps the probe; this only drops the reference taken by gst_element_get_static_pad.
    gst_object_unref(pad);
    ASSERT_NE(gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_EQ(pull(pipeline_.get()), std::vector<guint8>(64 * 48, 0)); // the element's own copy
    // Frames 1 to 6 alternate 11 and 10. Frames 2, 4 and 6 are all 10, which shows that zeroing
    // frame 0 did not reach the shared copy of the file.
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(pull(pipeline_.get()), frames[i % 2]) << i;
    }
}

void Streaming::expect_cut_ends_the_stream(const std::string& path,
                                           const std::vector<guint8>& frame) {
    start("ovixsrc serial=9001 sim-free-run=true sim-file=" + path,
          "video/x-bayer,format=bggr,width=64,height=48");
    // The first frame shows that playback ran before the cut.
    EXPECT_EQ(pull(pipeline_.get()), frame);
    // The appsink queue is full by now; cut the file under it.
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    int pulled = 0;
    for (;;) {
        // An empty result within 10 s means the stream stopped. Every frame before that must still
        // equal the original bytes.
        const auto got = pull(pipeline_.get(), GST_SECOND * 10); // the cut ends the stream
        if (got.empty()) {
            break;
        }
        EXPECT_EQ(got, frame) << "frame " << pulled; // reads every byte
        // The bound of 1000 ends the loop if the stream goes on past the cut.
        ASSERT_LT(++pulled, 1000) << "the stream went on after the file was cut";
    }
    GstMessage* msg = wait_error(pipeline_.get());
    ASSERT_NE(msg, nullptr);
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    EXPECT_NE(std::string(err->message).find("shorter than one frame now"), std::string::npos)
        << err->message;
    g_error_free(err);
    gst_message_unref(msg);
}

namespace {

// Checks the exact text "Device lost (<serial>)" and the name of the element that posted it. A
// failed ASSERT here returns only from this helper.
void expect_device_lost(GstElement* pipeline, const char* element_name, const char* serial) {
    GstMessage* msg = wait_error(pipeline);
    ASSERT_NE(msg, nullptr);
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    EXPECT_EQ(std::string(err->message), std::string("Device lost (") + serial + ")");
    EXPECT_STREQ(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg)), element_name);
    g_error_free(err);
    gst_message_unref(msg);
}

} // namespace

TEST_F(Streaming, UnplugPostsDeviceLostAndPropertiesFailAfterwards) {
    start("ovixsrc serial=9002", "video/x-raw,format=GRAY8,width=32,height=24");
    ASSERT_FALSE(pull(pipeline_.get()).empty());
    GErrorHolder e;
    // The property is fetched before the unplug and released only at the end, so it outlives the
    // loss and its calls can be checked after it.
    OvixPropertyBase* gain = ovix_property_provider_get_ovix_property(camera(), "Gain", e.out());
    ASSERT_NE(gain, nullptr);
    // The loss is posted by the element named ovixsrc-mainsrc, not by the element named source.
    g_signal_emit_by_name(by_name(pipeline_.get(), "source"), "sim-unplug");
    expect_device_lost(pipeline_.get(), "ovixsrc-mainsrc", "9002");

    // After the loss, reads, writes and availability checks on the held property all fail with
    // OVIX_ERROR_DEVICE_LOST. The provider lookups fail the same way and return null.
    ovix_property_float_get_value(OVIX_PROPERTY_FLOAT(gain), e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    ovix_property_float_set_value(OVIX_PROPERTY_FLOAT(gain), 1.0, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    ovix_property_base_is_available(gain, e.out());
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    EXPECT_EQ(ovix_property_provider_get_ovix_property_names(camera(), e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    EXPECT_EQ(ovix_property_provider_get_ovix_property(camera(), "Gain", e.out()), nullptr);
    EXPECT_EQ(e.code(), OVIX_ERROR_DEVICE_LOST);
    g_object_unref(gain);
    // The pipeline still shuts down cleanly.
    EXPECT_EQ(gst_element_set_state(pipeline_.get(), GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
}

TEST_F(Streaming, CameraListedWithALossCountDisappearsByItself) {
    // Serial 9003 delivers five frames and then reports its own loss.
    start("ovixsrc serial=9003", "video/x-raw,format=GRAY8");
    // Five frames, however slowly they come, and then no more.
    int frames = 0;
    // An empty pull stops the count early, and the test then fails on the count of 5.
    while (frames < 5 && !pull(pipeline_.get()).empty()) {
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(pull(pipeline_.get(), GST_MSECOND * 300).empty()) << "a sixth frame";
    expect_device_lost(pipeline_.get(), "ovixsrc-mainsrc", "9003");
}

TEST_F(Streaming, OvixbinReportsLossFromItsInnerSource) {
    start("ovixbin serial=9002", "video/x-raw,format=GRAY8,width=32,height=24");
    ASSERT_FALSE(pull(pipeline_.get()).empty());
    g_signal_emit_by_name(by_name(pipeline_.get(), "source"), "sim-unplug");
    // The loss is reported under the inner element's name, ovixbin-source.
    expect_device_lost(pipeline_.get(), "ovixbin-source", "9002");
}

TEST_F(Streaming, ManualLensFocusBlursAndIrisScalesBrightness) {
    start("ovixsrc serial=9004", "video/x-raw,format=GRAY8");
    auto names = take_list(ovix_property_provider_get_ovix_property_names(camera(), nullptr));
    EXPECT_NE(std::find(names.begin(), names.end(), "Focus"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "FocusAuto"), names.end()); // left to software
    EXPECT_EQ(std::find(names.begin(), names.end(), "IrisAuto"), names.end());

    GErrorHolder e;
    ovix_property_provider_set_float(camera(), "ExposureTime", 3000.0, e.out());
    // The reference frame, taken with ExposureTime 3000 and the focus the camera starts with.
    auto sharp = frame_after(pipeline_.get(), 80);
    ovix_property_provider_set_integer(camera(), "Focus", 700, e.out());
    ASSERT_EQ(e.err, nullptr);
    auto blurred = frame_after(pipeline_.get(), 80);
    // Focus 700 must cut neighbour differences by at least 30%, and Focus 500 must bring them back
    // within 10% of the reference.
    EXPECT_LT(sharpness(blurred, 64), 0.7 * sharpness(sharp, 64));
    ovix_property_provider_set_integer(camera(), "Focus", 500, e.out());
    EXPECT_NEAR(sharpness(frame_after(pipeline_.get(), 80), 64), sharpness(sharp, 64),
                0.1 * sharpness(sharp, 64));

    ovix_property_provider_set_integer(camera(), "Iris", 100, e.out());
    ASSERT_EQ(e.err, nullptr);
    // Iris 100 must double the reference mean within 0.3.
    EXPECT_NEAR(mean(frame_after(pipeline_.get(), 80)) / mean(sharp), 2.0, 0.3);
}

TEST_F(Streaming, CameraAutoExposureReachesItsReference) {
    start("ovixsrc serial=9002", "video/x-raw,format=GRAY8,width=32,height=24");
    GErrorHolder e;
    ovix_property_provider_set_float(camera(), "ExposureTime", 500.0, e.out());
    ovix_property_provider_set_integer(camera(), "ExposureAutoReference", 90, e.out());
    ovix_property_provider_set_enumeration(camera(), "ExposureAuto", "Continuous", e.out());
    ASSERT_EQ(e.err, nullptr);
    // After 150 frames, automatic exposure must hold the mean at 90 within 15, and ExposureTime
    // must have risen above its start of 500.
    double level = mean(frame_after(pipeline_.get(), 150));
    EXPECT_NEAR(level, 90.0, 15.0);
    EXPECT_GT(ovix_property_provider_get_float(camera(), "ExposureTime", nullptr), 500.0);
}

TEST_F(Streaming, CameraWithoutAutomaticsLeavesThemToSoftware) {
    // The entry for serial 9005 carries no-auto. setenv overwrites the variable for the rest of
    // the process.
    setenv("OVIX_SIM_CAMERAS", "TST-N,9005,usb,bggr@32x24@200,no-auto", 1);
    start("ovixsrc serial=9005", "video/x-bayer,format=bggr");
    auto names = take_list(ovix_property_provider_get_ovix_property_names(camera(), nullptr));
    // No automatic control, and no ClaimBalanceWhiteSoftware, may be listed, while the manual
    // controls must still be there.
    for (const char* absent :
         {"ExposureAuto", "GainAuto", "BalanceWhiteAuto", "ClaimBalanceWhiteSoftware"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
    }
    for (const char* present : {"ExposureTime", "Gain", "BalanceWhiteRed"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), present), names.end()) << present;
    }
    // 32*24 = 768 bytes, the size given in the entry.
    EXPECT_EQ(pull(pipeline_.get()).size(), 32u * 24u);
}
