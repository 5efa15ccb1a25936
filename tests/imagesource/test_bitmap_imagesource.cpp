// The still-image source: opening pictures of each kind, broken and missing files, delivery
// about ten times a second, pause, stop and close, and its device state.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "helper/text.h"
#include "imagesource/bitmap_imagesource.h"
#include "imagesource/device_state.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using ZOR::bitmap_imagesource;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test gets its own temporary folder, made in SetUp and removed with all its contents in
// TearDown, so the pictures written by the helpers below never collide between tests.
class BitmapSource : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; the name
        // it fills in becomes the folder.
        std::string pattern = (fs::temp_directory_path() / "bitmap_source_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Writes a picture of w x h pixels with `channels` bytes each.
    fs::path write_png(const std::string& name, int w, int h, int channels,
                       const std::vector<std::uint8_t>& data) {
        const fs::path file = dir / name;
        // The row stride w * channels means rows packed without padding. EXPECT is used rather
        // than ASSERT because the ASSERT macros only work in functions returning void.
        EXPECT_NE(stbi_write_png(file.c_str(), w, h, channels, data.data(), w * channels), 0);
        return file;
    }

    // Writes any bytes at all, which lets tests make files that are not valid pictures, cut
    // pictures and empty files.
    fs::path write_bytes(const std::string& name, const std::vector<char>& bytes) {
        const fs::path file = dir / name;
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // Reads the whole file; a file that cannot be opened gives an empty vector.
    static std::vector<char> read_bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A 3 x 2 RGB picture whose pixel i holds red 10*i, green 10*i+1, blue 10*i+2.
    fs::path rgb_3x2() {
        std::vector<std::uint8_t> rgb;
        // For example pixel 4 holds 40, 41, 42; the largest byte, 52, still fits in uint8_t.
        for (std::uint8_t i = 0; i < 6; ++i) {
            rgb.insert(rgb.end(),
                       {std::uint8_t(10 * i), std::uint8_t(10 * i + 1), std::uint8_t(10 * i + 2)});
        }
        return write_png("rgb.png", 3, 2, 3, rgb);
    }

    // A larger noisy picture (so that compressed formats have something to cut).
    std::vector<std::uint8_t> noise(int w, int h, int channels) {
        // The size is computed in size_t so that w * h * channels cannot overflow int.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * channels);
        std::uint32_t state = 12345;
        for (auto& b : data) {
            // A linear congruential step with unsigned wraparound modulo 2^32; the fixed seed
            // writes the same pictures on each run, and only the top byte is kept because the low
            // bits of such a generator repeat with short periods.
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        return data;
    }

    fs::path dir;
};

// Passes only if call throws a std::runtime_error whose message equals text exactly; any other
// exception type leaves this function and fails the test.
void expect_runtime_error(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// Unlike expect_runtime_error, this checks only that the message contains both the file's path and
// part somewhere.
void expect_error_naming(const std::function<void()>& call, const fs::path& file,
                         const std::string& part) {
    try {
        call();
        ADD_FAILURE() << "no exception for " << file;
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(file.string()), std::string::npos) << what;
        EXPECT_NE(what.find(part), std::string::npos) << what;
    }
}

} // namespace

TEST_F(BitmapSource, OpensRgbPictureAsRgb32) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    EXPECT_TRUE(source.is_valid());
    EXPECT_TRUE(source.is_open());
    EXPECT_EQ(source.name(), (dir / "rgb.png").wstring());
    EXPECT_EQ(source.serialnumber(), "");

    const auto format = source.videoformat_current();
    EXPECT_EQ(format.width, 3u);
    EXPECT_EQ(format.height, 2u);
    // Four bytes per pixel whatever the file's channels, with no row padding: the pitch below is 3
    // * 4 = 12, and the format name takes the form RGB32 (WxH).
    EXPECT_EQ(format.bytes_per_pixel, 4u);
    EXPECT_EQ(format.type, image_type::RGB32);
    EXPECT_EQ(format.name, "RGB32 (3x2)");
    const auto formats = source.videoformat_descs();
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].name, "RGB32 (3x2)");

    const image_descriptor frame = source.getDescriptor();
    EXPECT_EQ(frame.type, image_type::RGB32);
    EXPECT_EQ(frame.width, 3u);
    EXPECT_EQ(frame.height, 2u);
    EXPECT_EQ(frame.pitch, 12u);
    EXPECT_FALSE(frame.bottom_up);
    // Blue, green, red, 0 per pixel, lines top first.
    for (std::uint8_t i = 0; i < 6; ++i) {
        // Pixel 1, for instance, is stored in the file as 10, 11, 12 and expected here as 12, 11,
        // 10, 0.
        EXPECT_EQ(frame.data[i * 4 + 0], 10 * i + 2) << int(i);
        EXPECT_EQ(frame.data[i * 4 + 1], 10 * i + 1) << int(i);
        EXPECT_EQ(frame.data[i * 4 + 2], 10 * i) << int(i);
        EXPECT_EQ(frame.data[i * 4 + 3], 0) << int(i);
    }
}

TEST_F(BitmapSource, RgbaPixelStoredBlueFirstWithoutAlpha) {
    bitmap_imagesource source;
    source.open(write_png("rgba.png", 1, 1, 4, {10, 20, 30, 255}).wstring());
    const auto frame = source.getDescriptor();
    // The alpha of 255 is not kept: the fourth byte is 0, as for pictures without alpha.
    EXPECT_EQ(std::vector<std::uint8_t>(frame.data, frame.data + 4),
              (std::vector<std::uint8_t>{30, 20, 10, 0}));
}

TEST_F(BitmapSource, NameWithNonAsciiLettersOpensUnderTheCLocale) {
    // The process keeps the "C" locale, as a program does until it changes it; the name must
    // open and read back all the same.
    const std::wstring name = L"Gr\u00F6\u00DFe \u00B5m.png";
    // The file is created under the UTF-8 spelling of the wide name, so open() must turn the wide
    // string into those same bytes whatever the current locale.
    const fs::path file = write_png(helper::wstring_to_utf8(name), 1, 1, 3, {1, 2, 3});
    bitmap_imagesource source;
    ASSERT_NO_THROW(source.open((dir.wstring() + L"/" + name)));
    EXPECT_EQ(source.name(), dir.wstring() + L"/" + name);
    // Byte 0 is blue, the third channel written: 3.
    EXPECT_EQ(source.getDescriptor().data[0], 3);
}

TEST_F(BitmapSource, GrayPictureGivesEqualColours) {
    bitmap_imagesource source;
    source.open(
        write_png("gray.png", 4, 3, 1, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 255})
            .wstring());
    const auto frame = source.getDescriptor();
    ASSERT_EQ(frame.width, 4u);
    // A gray value fills blue, green and red alike; 4 pixels of 4 bytes give a pitch of 16.
    ASSERT_EQ(frame.pitch, 16u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(frame.data[i * 4 + 0], frame.data[i * 4 + 2]) << i;
        EXPECT_EQ(frame.data[i * 4 + 1], frame.data[i * 4 + 2]) << i;
        EXPECT_EQ(frame.data[i * 4 + 3], 0) << i;
    }
    // Pixel 5 was written as 85, so byte 5 * 4 = 20 holds 85.
    EXPECT_EQ(frame.data[5 * 4], 85);
}

TEST_F(BitmapSource, OtherFormatsOpenCompletely) {
    const int w = 33, h = 17;
    const auto rgb = noise(w, h, 3);
    const fs::path jpg = dir / "p.jpg", bmp = dir / "p.bmp", tga = dir / "p.tga";
    ASSERT_NE(stbi_write_jpg(jpg.c_str(), w, h, 3, rgb.data(), 90), 0);
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), w, h, 3, rgb.data()), 0);
    // stbi_write_tga_with_rle is a global of stb_image_write; 0 makes it write the TGA
    // uncompressed.
    stbi_write_tga_with_rle = 0;
    ASSERT_NE(stbi_write_tga(tga.c_str(), w, h, 3, rgb.data()), 0);
    // Binary PGM with a comment in its header.
    std::string pgm = "P5\n# test\n3 2\n255\n";
    // The header declares 3 x 2 pixels with maximum 255, so these six bytes are the pixels 1 to 6
    // in order.
    pgm += std::string("\x01\x02\x03\x04\x05\x06", 6);
    const fs::path pnm = write_bytes("p.pgm", {pgm.begin(), pgm.end()});

    // JPEG is lossy, so for these three only the size in the format name is checked.
    for (const auto& file : {jpg, bmp, tga}) {
        bitmap_imagesource source;
        ASSERT_NO_THROW(source.open(file.wstring())) << file;
        EXPECT_EQ(source.videoformat_current().name, "RGB32 (33x17)") << file;
    }
    bitmap_imagesource source;
    ASSERT_NO_THROW(source.open(pnm.wstring()));
    // Pixel 5 holds 6; byte 5 * 4 + 1 is its green copy.
    EXPECT_EQ(source.getDescriptor().data[5 * 4 + 1], 6);
    // The BMP holds the exact pixels: first pixel, blue first.
    bitmap_imagesource exact;
    exact.open(bmp.wstring());
    // rgb[2] is the first pixel's blue and rgb[0] its red, so BMP pixels must arrive unchanged.
    EXPECT_EQ(exact.getDescriptor().data[0], rgb[2]);
    EXPECT_EQ(exact.getDescriptor().data[2], rgb[0]);
}

TEST_F(BitmapSource, MissingFile) {
    bitmap_imagesource source;
    const fs::path missing = dir / "missing.png";
    // The message must name the path and say the file does not exist; afterwards the source is
    // still invalid and has no name.
    expect_error_naming([&] { source.open(missing.wstring()); }, missing, "File does not exist.");
    EXPECT_FALSE(source.is_valid());
    EXPECT_EQ(source.name(), L"");
}

TEST_F(BitmapSource, BrokenFilesAreRefusedAndNamed) {
    // Complete pictures first; each is then cut or replaced.
    const int w = 40, h = 30;
    const auto rgb = noise(w, h, 3);
    const fs::path png = write_png("full.png", w, h, 3, rgb);
    const fs::path jpg = dir / "full.jpg", bmp = dir / "full.bmp", tga = dir / "full.tga";
    ASSERT_NE(stbi_write_jpg(jpg.c_str(), w, h, 3, rgb.data(), 95), 0);
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), w, h, 3, rgb.data()), 0);
    stbi_write_tga_with_rle = 0;
    ASSERT_NE(stbi_write_tga(tga.c_str(), w, h, 3, rgb.data()), 0);

    // Keeps keep_percent of the file's bytes, rounded down: a 1000-byte file at 99 keeps 990. The
    // new name carries the percentage and the original name, so cuts of different files or sizes
    // never overwrite each other.
    auto cut = [&](const fs::path& full, std::size_t keep_percent) {
        auto bytes = read_bytes(full);
        bytes.resize(bytes.size() * keep_percent / 100);
        return write_bytes("cut_" + std::to_string(keep_percent) + "_" + full.filename().string(),
                           bytes);
    };

    struct Case {
        fs::path file;
        const char* what;
    };
    const std::string text = "This is not a picture.\n";
    // Each case pairs a file with a phrase its message must contain; the last passes the test
    // folder itself, which exists but is not a regular file.
    const Case cases[] = {
        {write_bytes("notes.png", {text.begin(), text.end()}), "Cannot decode"},
        {write_bytes("empty.png", {}), "is empty"},
        {cut(png, 60), "truncated"},
        {cut(png, 99), "truncated"},
        {cut(jpg, 50), "truncated"},
        {cut(jpg, 98), "truncated"},
        {cut(bmp, 70), "truncated"},
        {cut(bmp, 99), "truncated"},
        {cut(tga, 80), "truncated"},
        {dir, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        bitmap_imagesource source;
        try {
            source.open(c.file.wstring());
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // The path must appear in the message between double quotes.
            EXPECT_NE(what.find("\"" + c.file.string() + "\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.what), std::string::npos) << what;
        }
        // A refused file leaves the fresh source invalid and nameless.
        EXPECT_FALSE(source.is_valid());
        EXPECT_EQ(source.name(), L"");
    }
}

TEST_F(BitmapSource, FailedOpenKeepsThePictureOpenBefore) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    const std::string text = "no picture";
    EXPECT_THROW(source.open(write_bytes("bad.png", {text.begin(), text.end()}).wstring()),
                 std::runtime_error);
    // The earlier picture, its format and its name all stay after the refused open.
    EXPECT_TRUE(source.is_valid());
    EXPECT_EQ(source.videoformat_current().name, "RGB32 (3x2)");
    EXPECT_EQ(source.name(), (dir / "rgb.png").wstring());
}

TEST_F(BitmapSource, OperationsNeedAnOpenPicture) {
    bitmap_imagesource source;
    // Every call below must throw exactly this text while nothing is open.
    const std::string not_valid = "device not valid.";
    expect_runtime_error([&] { source.start(); }, not_valid);
    expect_runtime_error([&] { source.stop(); }, not_valid);
    expect_runtime_error([&] { source.close(); }, not_valid);
    expect_runtime_error([&] { source.pause(); }, not_valid);
    expect_runtime_error([&] { source.resume(); }, not_valid);
    expect_runtime_error([&] { source.framerates(); }, not_valid);
    expect_runtime_error([&] { source.framerate(); }, not_valid);
    expect_runtime_error([&] { source.set_framerate(10.0f); }, not_valid);
    expect_runtime_error([&] { source.videoformat_descs(); }, not_valid);
    expect_runtime_error([&] { source.set_videoformat("x"); }, not_valid);
    expect_runtime_error([&] { source.videonorms_available(); }, not_valid);
    expect_runtime_error([&] { source.inputchannels_available(); }, not_valid);
    expect_runtime_error([&] { source.videonorms(); }, not_valid);
    expect_runtime_error([&] { source.inputchannel(); }, not_valid);
    zor_imagesource::BinningSkippingDesc mode{2, 2, 1};
    expect_runtime_error([&] { source.setBinningSkippingValue(mode); }, not_valid);
    expect_runtime_error([&] { source.check_device(); }, not_valid);

    // These answer without an open picture.
    EXPECT_FALSE(source.is_valid());
    EXPECT_FALSE(source.live_video_running());
    EXPECT_FALSE(source.is_pause());
    EXPECT_FALSE(source.isBinningSkippingAvailable());
    EXPECT_TRUE(source.BinningSkippingValues().empty());
    EXPECT_EQ(source.BinningSkippingValue().toString(), "Binning Disabled");
    EXPECT_TRUE(source.properties().empty());
}

TEST_F(BitmapSource, OpenSourceAnswersLikeACameraWithoutOptions) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    EXPECT_FALSE(source.videonorms_available());
    EXPECT_FALSE(source.inputchannels_available());
    EXPECT_FALSE(source.isBinningSkippingAvailable());
    EXPECT_TRUE(source.videonorms().empty());
    EXPECT_TRUE(source.inputchannels().empty());
    EXPECT_EQ(source.videonorm(), "");
    EXPECT_EQ(source.inputchannel(), "");
    // The only rate offered is 10 per second.
    EXPECT_EQ(source.framerates(), std::vector<float>{10.0f});
    EXPECT_EQ(source.framerate(), 10.0f);
    // Any format name is accepted while stopped and leaves the format unchanged.
    EXPECT_NO_THROW(source.set_videoformat("anything"));
    EXPECT_EQ(source.videoformat_current().name, "RGB32 (3x2)");

    // While stopped, setting the one offered rate passes and any other is refused with "not
    // available".
    EXPECT_NO_THROW(source.set_framerate(10.0f));
    expect_runtime_error([&] { source.set_framerate(15.0f); }, "not available");
    EXPECT_EQ(source.framerate(), 10.0f);

    source.start();
    // Once started, frame rate and format are refused even when they match the current values.
    expect_runtime_error([&] { source.set_framerate(10.0f); }, "Not available in live mode");
    expect_runtime_error([&] { source.set_framerate(15.0f); }, "Not available in live mode");
    expect_runtime_error([&] { source.set_videoformat("RGB32 (3x2)"); },
                         "Videoformat: Option is not available in live mode");
    source.stop();
}

TEST_F(BitmapSource, DeliversTheSamePictureAboutTenTimesASecond) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    const auto expected = source.getDescriptor();

    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> times;
    std::atomic<int> bad_frames{0};
    // on_frame runs on the delivery worker, so times is guarded by lock and bad_frames is atomic;
    // frame.data must be the very buffer getDescriptor() returned.
    source.on_frame = [&](const image_descriptor& frame) {
        if (frame.data != expected.data || frame.pitch != 12 || frame.width != 3 ||
            frame.height != 2 || frame.type != image_type::RGB32 || frame.bottom_up) {
            ++bad_frames;
        }
        std::lock_guard guard(lock);
        times.push_back(std::chrono::steady_clock::now());
    };

    const auto started = std::chrono::steady_clock::now();
    source.start();
    EXPECT_TRUE(source.live_video_running());
    source.start(); // already running: nothing
    std::this_thread::sleep_for(650ms);
    // A busy machine may have held the worker up meanwhile: the third frame is awaited (the
    // limit only ends a failing test).
    for (const auto limit = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < limit; std::this_thread::sleep_for(5ms)) {
        std::lock_guard guard(lock);
        if (times.size() >= 3) {
            break;
        }
    }
    source.stop();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(source.live_video_running());

    std::vector<std::chrono::steady_clock::time_point> seen;
    {
        std::lock_guard guard(lock);
        seen = times;
    }
    EXPECT_EQ(bad_frames.load(), 0);
    // The first frame comes at once; then one per 100 ms at most. The lower bound is generous
    // for busy machines.
    ASSERT_GE(seen.size(), 3u);
    // The first frame comes at once and then at most one per 100 ms: after 700 ms at most 1 + 7 =
    // 8 frames.
    EXPECT_LE(seen.size(), 1u + static_cast<std::size_t>(elapsed / 100ms));
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // A gap of 99 ms rather than 100 leaves a millisecond of slack for clock rounding.
        EXPECT_GE(seen[i] - seen[i - 1], 99ms) << i;
    }

    // Nothing arrives after stop() returned.
    std::this_thread::sleep_for(250ms);
    // Had stop() returned with the worker still delivering, times would have grown during the 250
    // ms wait.
    std::lock_guard guard(lock);
    EXPECT_EQ(times.size(), seen.size());
}

TEST_F(BitmapSource, StopWakesTheWorkerAtOnce) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    std::atomic<int> frames{0};
    source.on_frame = [&](const image_descriptor&) { ++frames; };
    // Stopped right after a frame, the worker has just begun its 100 ms sleep. Generous: the
    // point is that stop does not sleep out the whole period each time. A busy machine may hold
    // up one stop for a while, but not every one of five: the fastest counts.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < 5; ++round) {
        const int before = frames.load();
        source.start();
        // Waits for a frame of this round, so stop() comes while the worker is in its period's
        // sleep.
        while (frames.load() == before) {
            std::this_thread::sleep_for(1ms);
        }
        const auto stopping = std::chrono::steady_clock::now();
        source.stop();
        // Only the fastest of the five stops is checked against the period.
        fastest = std::min(fastest, std::chrono::steady_clock::now() - stopping);
    }
    EXPECT_LT(fastest, 95ms);
}

TEST_F(BitmapSource, PauseResumeAndClose) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    std::atomic<int> frames{0};
    source.on_frame = [&](const image_descriptor&) { ++frames; };

    source.resume(); // not paused: nothing
    EXPECT_FALSE(source.live_video_running());
    source.stop(); // not running: returns at once

    source.start();
    source.pause();
    EXPECT_TRUE(source.is_pause());
    // While paused the source does not count as running live.
    EXPECT_FALSE(source.live_video_running());
    source.pause(); // paused already: nothing
    const int after_pause = frames.load();
    // 150 ms is longer than one period, so a frame would have arrived if pause had not held
    // delivery back.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(frames.load(), after_pause);

    source.resume();
    EXPECT_FALSE(source.is_pause());
    EXPECT_TRUE(source.live_video_running());
    // Resuming starts delivery again: a new frame must arrive.
    while (frames.load() == after_pause) {
        std::this_thread::sleep_for(1ms);
    }

    source.pause();
    source.close();
    // close() empties the descriptor and makes the source invalid but keeps the name.
    EXPECT_FALSE(source.is_valid());
    EXPECT_FALSE(source.live_video_running());
    EXPECT_TRUE(source.is_pause()); // the mark survives close
    EXPECT_EQ(source.getDescriptor().width, 0u);
    EXPECT_EQ(source.getDescriptor().pitch, 0u);
    EXPECT_EQ(source.name(), (dir / "rgb.png").wstring());

    // Reopened and started, the mark stays until resume.
    source.open(rgb_3x2().wstring());
    source.start();
    // A fresh start() does not clear the pause mark left from before the close.
    EXPECT_TRUE(source.is_pause());
    source.close();
}

TEST_F(BitmapSource, EmptyCallbacksAndDestructionWhileRunning) {
    {
        // No on_frame is set here: the worker must run and stop with an empty callback.
        bitmap_imagesource source;
        source.open(rgb_3x2().wstring());
        source.start();
        std::this_thread::sleep_for(20ms);
        source.stop();
        source.close();
    }
    {
        auto source = std::make_shared<bitmap_imagesource>();
        std::atomic<int> frames{0};
        source->on_frame = [&](const image_descriptor&) { ++frames; };
        source->open(rgb_3x2().wstring());
        source->start();
        while (frames.load() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        // Destroying a running source must end the worker before frames, captured by reference,
        // goes out of scope.
        source.reset(); // stops the worker first
    }
}

TEST_F(BitmapSource, HandlerExceptionDoesNotEndDelivery) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    std::atomic<int> frames{0};
    // Every call of this handler throws; delivery must go on, so a second frame still arrives.
    source.on_frame = [&](const image_descriptor&) {
        ++frames;
        throw std::runtime_error("handler failed");
    };
    source.start();
    while (frames.load() < 2) {
        std::this_thread::sleep_for(5ms);
    }
    source.stop();
}

TEST_F(BitmapSource, DeviceStateText) {
    bitmap_imagesource source;
    source.open(rgb_3x2().wstring());
    // A still source has no properties: its state holds only the fixed rate and the picture's
    // format.
    EXPECT_EQ(zor_imagesource::save_device_state(&source), R"js({
    "properties": {},
    "settings": {
        "framerate": 10.0,
        "videoformat": "RGB32 (3x2)"
    }
})js");
    // The source's own save_device_state() returns an empty string; the JSON comes from the free
    // function.
    EXPECT_EQ(source.save_device_state(), "");
    // Loading the text back changes nothing and raises nothing.
    zor_imagesource::load_device_state(zor_imagesource::save_device_state(&source), &source, true);
    EXPECT_EQ(source.framerate(), 10.0f);
}

// Files that once crashed, hung or overflowed the decoder (kept with the still-image fuzz
// target's findings): the 16-bit ones open, the others are refused, and open() returns.
TEST_F(BitmapSource, FilesThatBrokeTheDecoderOpenOrAreRefused) {
    const fs::path findings = fs::path(CALIQO_SOURCE_DIR) / "fuzz" / "crashes" / "still_image";
    // These two files hold 16-bit samples; each must open with four bytes per pixel and no row
    // padding.
    for (const char* name : {"img_pgm16_2x2.pgm", "ppm16_3x3.ppm"}) {
        bitmap_imagesource source;
        ASSERT_NO_THROW(source.open((findings / name).wstring())) << name;
        EXPECT_EQ(source.getDescriptor().pitch, 4 * source.getDescriptor().width) << name;
    }
    bitmap_imagesource gray;
    gray.open((findings / "img_pgm16_2x2.pgm").wstring());
    // Expected: the first two pixels as gray 0 and gray 2, each with 0 in the fourth byte.
    EXPECT_EQ(std::vector<std::uint8_t>(gray.getDescriptor().data, gray.getDescriptor().data + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 2, 2, 0}));

    // The size that crashed a normal build.
    std::string pgm = "P5\n640 480\n65535\n";
    // 640 x 480 samples of two bytes each with maximum 65535: 614400 bytes of 0x80.
    pgm.resize(pgm.size() + 640 * 480 * 2, '\x80');
    bitmap_imagesource large;
    ASSERT_NO_THROW(large.open(write_bytes("large16.pgm", {pgm.begin(), pgm.end()}).wstring()));
    EXPECT_EQ(large.videoformat_current().name, "RGB32 (640x480)");

    // Each of these must end in a std::runtime_error, not a crash or a hang, and leave the source
    // invalid.
    for (const char* name : {"img_jpeg_truncated_7B.jpg", "img_jpeg_huffman_idx257.jpg",
                             "bmp_height_intmin.bmp", "pgm_dim_overflow.pgm"}) {
        bitmap_imagesource source;
        EXPECT_THROW(source.open((findings / name).wstring()), std::runtime_error) << name;
        EXPECT_FALSE(source.is_valid()) << name;
    }
}
