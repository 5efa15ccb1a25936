// The per-frame engine on its own, with fake camera properties: values the camera measures are
// taken every frame, the auto pass writes the camera in a fixed order, and the camera handles
// can go away on another thread while frames flow.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include "img/img_helper.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ovixprop1;

// Writes of all fake properties of one test, in order.
struct write_log {
    // The mutex lets add and the test's reads of names run on different threads without racing;
    // the tests lock it themselves before reading names.
    std::mutex mutex;
    std::vector<std::string> names;
    void add(std::string_view name) {
        std::lock_guard lock(mutex);
        names.emplace_back(name);
    }
};

// What every fake camera property answers besides its value: its name, always available and
// never locked; reads fail on request.
template <class Base>
class fake_camera_property : public Base {
public:
    // The name is reported by get_property_name and appears twice in get_property_info.
    explicit fake_camera_property(std::string name) : name_(std::move(name)) {}

    std::string_view get_property_name() const override { return name_; }
    prop_static_info get_property_info() const override { return {name_, "Cam", name_, "", 0, 0}; }
    // The flags argument is ignored, so every query gets the same four-flag state.
    result<prop_state> get_property_state(prop_flags) override {
        return prop_state{true, true, false, false};
    }

    // Atomic so that one thread can switch failures on or off while another reads values.
    std::atomic<bool> fail_reads{false};

protected:
    std::string name_;
};

template <class Base, class Value, class Range>
class fake_property final : public fake_camera_property<Base> {
public:
    // The log pointer is optional and not owned. With nullptr, writes are not recorded. A log that
    // is given must outlive the property.
    fake_property(std::string name, Range range, Value value, write_log* log = nullptr)
        : fake_camera_property<Base>(std::move(name)), range_(range), value_(value), log_(log) {}

    result<Range> get_property_range(prop_flags) override { return range_; }
    // The default reported is the range minimum, for example 0 for a 0..4 range.
    result<Value> get_property_default(prop_flags) override { return range_.min; }
    // A failing read returns device_closed and leaves value_ untouched. The next good read returns
    // whatever was last stored, including values set while reads were failing.
    result<Value> get_property_value(prop_flags) override {
        if (this->fail_reads) {
            return make_error_code(status::device_closed);
        }
        return value_.load();
    }
    // The value is stored without a range check and the flags are ignored. The name is logged only
    // after the value is stored, so each log entry stands for one completed write.
    std::error_code set_property_value(Value v, prop_flags = 0) override {
        value_ = v;
        if (log_ != nullptr) {
            log_->add(this->name_);
        }
        return success();
    }
    std::uint32_t get_representation() const override { return 0; }
    std::string_view get_unit() const override { return ""; }

private:
    Range range_;
    // Atomic because the engine may read the value on one thread while a test or closer thread
    // replaces or writes it.
    std::atomic<Value> value_;
    write_log* log_;
};

using fake_float = fake_property<property_interface_float, double, prop_range_float>;
using fake_int = fake_property<property_interface_integer, std::int64_t, prop_range_integer>;

// A camera's claim switch ("ClaimBalanceWhiteSoftware", "ClaimHDRGain"), held from the start.
class fake_claim final : public fake_camera_property<property_interface_boolean> {
public:
    using fake_camera_property::fake_camera_property;

    // The default is false, so resetting the camera's properties to their defaults releases the
    // claim.
    result<bool> get_property_default(prop_flags) override { return false; }
    result<bool> get_property_value(prop_flags) override {
        if (fail_reads) {
            return make_error_code(status::device_closed);
        }
        return held.load();
    }
    std::error_code set_property_value(bool v, prop_flags = 0) override {
        held = v;
        return success();
    }

    // Starts held, so the element owns the function from the first frame.
    std::atomic<bool> held{true};
};

struct engine_fixture : ::testing::Test {
    // Tests fill env before calling this. The stream takes 256x192 BA81 input and produces 256x192
    // BGR4 output at 30.
    void start() {
        engine = std::make_unique<ovixvarnis::VarnisEngine>(env, env_mutex);
        engine->connect_to_camera(env);
        engine->start_stream(img::make_img_type(img::fourcc::BA81, {256, 192}),
                             img::make_img_type(img::fourcc::BGR4, {256, 192}), 30.0);
    }

    // The source has one byte per pixel (256*192 = 49152 bytes), all set to level. The destination
    // has four bytes per pixel (196608 bytes) and is zeroed.
    void frame(std::uint8_t level = 10) {
        src_bytes.assign(256 * 192, level);
        dst_bytes.assign(256 * 192 * 4, 0);
        // The descriptors use the engine's own stream types, so their sizes match what start()
        // configured.
        const auto src =
            img::make_img_desc_from_linear_memory(engine->stream_types().first, src_bytes.data());
        const auto dst =
            img::make_img_desc_from_linear_memory(engine->stream_types().second, dst_bytes.data());
        engine->transform_and_auto(src, dst);
    }

    // Shared with the engine. Tests lock it whenever they change env while the engine exists.
    std::mutex env_mutex;
    ovixvarnis::varnis_environment env;
    std::unique_ptr<ovixvarnis::VarnisEngine> engine;
    std::vector<std::uint8_t> src_bytes;
    std::vector<std::uint8_t> dst_bytes;
};

} // namespace

TEST_F(engine_fixture, CameraWhiteBalanceAndHdrGainAreTakenEveryFrame) {
    // Keeps a raw pointer so the test can reach the fake after env takes ownership.
    auto red = std::make_unique<fake_float>("BalanceWhiteRed", prop_range_float{0, 4, 0.1}, 2.0);
    auto* red_ptr = red.get();
    env.wb_red = std::move(red);
    env.wb_green =
        std::make_unique<fake_float>("BalanceWhiteGreen", prop_range_float{0, 4, 0.1}, 1.0);
    env.wb_blue =
        std::make_unique<fake_float>("BalanceWhiteBlue", prop_range_float{0, 4, 0.1}, 0.5);
    env.hdr_gain = std::make_unique<fake_float>("HDRGain", prop_range_float{1, 16, 0.1}, 6.0);
    env.whitebalance_in_software = true;
    env.camera_whitebalance_values = true;
    start();

    frame();
    auto p = engine->transform_params_copy();
    EXPECT_TRUE(p.whitebalance.apply);
    // Red maps to r, green feeds both gr and gb, and blue maps to b.
    EXPECT_FLOAT_EQ(p.whitebalance.r, 2.0f);
    EXPECT_FLOAT_EQ(p.whitebalance.gr, 1.0f);
    EXPECT_FLOAT_EQ(p.whitebalance.b, 0.5f);
    EXPECT_FLOAT_EQ(p.whitebalance.gb, 1.0f);
    EXPECT_FLOAT_EQ(p.hdr_gain_db, 6.0f);
    EXPECT_DOUBLE_EQ(engine->get_property(ovixvarnis::varnis_prop::BalanceWhiteRed).as_double(),
                     2.0);

    // A channel whose read fails keeps its value; the next good read is followed again.
    red_ptr->set_property_value(3.0);
    // The camera now holds 3.0, but the failing read must leave the engine on the old value of
    // 2.0.
    red_ptr->fail_reads = true;
    frame();
    EXPECT_FLOAT_EQ(engine->transform_params_copy().whitebalance.r, 2.0f);
    red_ptr->fail_reads = false;
    frame();
    EXPECT_FLOAT_EQ(engine->transform_params_copy().whitebalance.r, 3.0f);

    // Without an HDR-gain handle the gain is 0 dB.
    {
        // The engine reads env under the same mutex, so the handle is dropped under the lock.
        std::lock_guard lock(env_mutex);
        env.hdr_gain.reset();
    }
    frame();
    EXPECT_FLOAT_EQ(engine->transform_params_copy().hdr_gain_db, 0.0f);
}

// A claim released after it was granted (a reset of the camera's properties sets it back to its
// default) hands the function back to the camera, which then applies its gains itself: the
// element must stop applying them, or the picture gets them twice. Taken again, they are the
// element's again.
TEST_F(engine_fixture, ReleasedClaimsLeaveTheGainsToTheCamera) {
    env.wb_red = std::make_unique<fake_float>("BalanceWhiteRed", prop_range_float{0, 4, 0.1}, 1.61);
    env.wb_green =
        std::make_unique<fake_float>("BalanceWhiteGreen", prop_range_float{0, 4, 0.1}, 1.0);
    env.wb_blue =
        std::make_unique<fake_float>("BalanceWhiteBlue", prop_range_float{0, 4, 0.1}, 1.28);
    env.hdr_gain = std::make_unique<fake_float>("HDRGain", prop_range_float{1, 16, 0.1}, 6.0);
    auto wb_claim = std::make_unique<fake_claim>("ClaimBalanceWhiteSoftware");
    auto hdr_claim = std::make_unique<fake_claim>("ClaimHDRGain");
    // References keep access to the claims after env takes ownership of them.
    fake_claim& wb = *wb_claim;
    fake_claim& hdr = *hdr_claim;
    env.wb_claim = std::move(wb_claim);
    env.hdr_claim = std::move(hdr_claim);
    env.whitebalance_in_software = true;
    env.camera_whitebalance_values = true;
    start();

    struct step {
        const char* what;
        bool wb_held;
        bool hdr_held;
        bool wb_unreadable;
        float red, green, blue, hdr_db;
    };
    // While the white-balance claim is released, every gain is expected to be 1.0. While the HDR
    // claim is released, the gain is expected to be 0 dB. The camera's values are still read
    // meanwhile.
    const step steps[] = {
        {"both claimed", true, true, false, 1.61f, 1.0f, 1.28f, 6.0f},
        {"white balance released", false, true, false, 1.0f, 1.0f, 1.0f, 6.0f},
        {"HDR gain released too", false, false, false, 1.0f, 1.0f, 1.0f, 0.0f},
        {"both claimed again", true, true, false, 1.61f, 1.0f, 1.28f, 6.0f},
        {"claim unreadable: kept", false, true, true, 1.61f, 1.0f, 1.28f, 6.0f},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        wb.held = s.wb_held;
        hdr.held = s.hdr_held;
        // In the last step the claim reads as released but the read fails, so the earlier held
        // state of the previous step must stay in effect, keeping 1.61 and 1.28.
        wb.fail_reads = s.wb_unreadable;
        for (int i = 0; i < 3; ++i) { // the auto passes in between keep it
            frame();
        }
        const auto p = engine->transform_params_copy();
        // Apply is expected exactly when the red gain differs from 1.0. Here that is 1.61 while
        // the claim is held and 1.0 while it is released.
        EXPECT_EQ(p.whitebalance.apply, s.red != 1.0f);
        EXPECT_FLOAT_EQ(p.whitebalance.r, s.red);
        EXPECT_FLOAT_EQ(p.whitebalance.gr, s.green);
        EXPECT_FLOAT_EQ(p.whitebalance.b, s.blue);
        EXPECT_FLOAT_EQ(p.whitebalance.gb, s.green);
        EXPECT_FLOAT_EQ(p.hdr_gain_db, s.hdr_db);
        // The camera's gains are followed either way.
        EXPECT_NEAR(engine->get_property(ovixvarnis::varnis_prop::BalanceWhiteRed).as_double(),
                    1.61, 1e-6);
    }
}

TEST_F(engine_fixture, AutoPassWritesTheCameraInOrder) {
    write_log log;
    env.exposure_time =
        std::make_unique<fake_float>("ExposureTime", prop_range_float{20, 40000, 1}, 1000.0, &log);
    env.gain = std::make_unique<fake_float>("Gain", prop_range_float{0, 48, 0.1}, 0.0, &log);
    env.iris = std::make_unique<fake_int>("Iris", prop_range_integer{0, 100, 1}, 10, &log);
    env.focus = std::make_unique<fake_int>("Focus", prop_range_integer{0, 1000, 1}, 500, &log);
    start();
    // The write-order check assumes auto exposure is on from the start.
    ASSERT_EQ(engine->get_property(ovixvarnis::varnis_prop::ExposureAuto).as_int(), 1);

    // A dark picture: exposure first, then gain and iris open up as far as they go.
    const std::vector<std::string> order{"ExposureTime", "Gain", "Focus", "Iris"};
    for (int i = 0; i < 200; ++i) {
        // Only the writes made during this frame are checked, so the log size is taken first.
        std::size_t before = 0;
        {
            std::lock_guard lock(log.mutex);
            before = log.names.size();
        }
        // Level 4 out of 255 makes a dark frame, which drives exposure, gain and iris upward.
        frame(4);
        std::lock_guard lock(log.mutex);
        // Within one frame, the writes follow the fixed order.
        int last = -1;
        for (std::size_t k = before; k < log.names.size(); ++k) {
            // A name missing from order gets position 4, one past the last entry, so it passes
            // only as a frame's final write.
            const int pos = static_cast<int>(std::find(order.begin(), order.end(), log.names[k]) -
                                             order.begin());
            EXPECT_GT(pos, last) << log.names[k];
            last = pos;
        }
    }
    std::lock_guard lock(log.mutex);
    for (const char* name : {"ExposureTime", "Gain", "Iris"}) {
        EXPECT_NE(std::find(log.names.begin(), log.names.end(), name), log.names.end()) << name;
    }
}

TEST_F(engine_fixture, HandlesGoingAwayWhileFramesFlow) {
    env.exposure_time =
        std::make_unique<fake_float>("ExposureTime", prop_range_float{20, 40000, 1}, 1000.0);
    env.gain = std::make_unique<fake_float>("Gain", prop_range_float{0, 48, 0.1}, 0.0);
    env.wb_red = std::make_unique<fake_float>("BalanceWhiteRed", prop_range_float{0, 4, 0.1}, 1.0);
    env.wb_green =
        std::make_unique<fake_float>("BalanceWhiteGreen", prop_range_float{0, 4, 0.1}, 1.0);
    env.wb_blue =
        std::make_unique<fake_float>("BalanceWhiteBlue", prop_range_float{0, 4, 0.1}, 1.0);
    env.camera_whitebalance_values = true;
    start();

    // Lets the closer stop early once all frames are done.
    std::atomic<bool> stop{false};
    // Under env_mutex, even iterations clear every handle and odd ones restore only exposure time
    // and red balance, with new values. Frames therefore meet missing, partial and replaced
    // handles.
    std::thread closer([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            std::lock_guard lock(env_mutex);
            if (i % 2 == 0) {
                env.clear();
            } else {
                env.exposure_time = std::make_unique<fake_float>(
                    "ExposureTime", prop_range_float{20, 40000, 1}, 900.0);
                env.wb_red = std::make_unique<fake_float>("BalanceWhiteRed",
                                                          prop_range_float{0, 4, 0.1}, 1.5);
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        // The cast wraps the level, so frame 256 uses level 0 again.
        frame(static_cast<std::uint8_t>(i));
    }
    stop = true;
    closer.join();
    // Every frame must be counted even though handles vanished during processing.
    EXPECT_EQ(engine->frame_counter(), 300);
}
