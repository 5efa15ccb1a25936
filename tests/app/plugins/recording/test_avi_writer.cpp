// The MP4 writer: codec descriptions, bit rates, and real files read back with ffprobe/ffmpeg.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/plugins/recording/avi_writer.h"
#include "app/plugins/recording/ffmpeg_avi_file.h"
#include "fifo_guard.h"
#include "file_size_limit.h"
#include "temp_folder.h"
#include "video_probe.h"

namespace {

using avi_writer::createAviCodec;

// BGRA frames: the upper half one colour, the lower half another, so a swapped channel order or
// a frame turned upside down shows in the decoded picture.
struct Frame {
    Frame(int w, int h, std::array<std::uint8_t, 3> top_rgb, std::array<std::uint8_t, 3> bottom_rgb,
          int padding = 0)
        : width(w), height(h), stride(w * 4 + padding),
          pixels(static_cast<std::size_t>(stride) * h, 0) {
        for (int y = 0; y < h; ++y) {
            const auto& rgb = y < h / 2 ? top_rgb : bottom_rgb;
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * stride + x * 4];
                p[0] = rgb[2];
                p[1] = rgb[1];
                p[2] = rgb[0];
                p[3] = 255;
            }
        }
    }
    // Added one frame period of 30 fps after the frame before.
    void addTo(avi_writer::IAviFile& file) {
        addAt(file, std::chrono::nanoseconds(1000000000LL * added++ / 30));
    }
    void addAt(avi_writer::IAviFile& file, std::chrono::nanoseconds time) {
        file.addFrame(pixels.data(), width, height, stride, time);
    }

    int width;
    int height;
    int stride;
    std::vector<std::uint8_t> pixels;
    std::int64_t added = 0;
};

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(AviWriter, BitRateTable) {
    struct Case {
        int width, height;
        float fps;
        int quality;
        std::int64_t expected;
    };
    const Case cases[] = {
        {1920, 1080, 30.0f, 75, 7656251}, // one more than the exact 7,656,250
        {1920, 1080, 24.0f, 0, 500000},
        {1920, 1080, 29.97f, 75, 7401042}, // counts as 29 frames per second
        {1920, 1080, 30.0f, 100, 13124999},
        {640, 480, 30.0f, 75, 1134259},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(avi_writer::bitRate(c.width, c.height, c.fps, c.quality), c.expected)
            << c.width << "x" << c.height << " " << c.fps << " fps, quality " << c.quality;
    }
}

TEST(AviWriter, CodecDescriptions) {
    EXPECT_EQ(avi_writer::availableCodecs(), (std::vector<std::string>{"H264", "H265"}));
    const std::pair<const char*, int> kinds[] = {
        {"H264", 0}, {"H265", 1}, {"WMV3", 2}, {"RGB32", 3}};
    for (const auto& [name, kind] : kinds) {
        const auto codec = createAviCodec(name);
        EXPECT_EQ(codec->name, name);
        EXPECT_EQ(codec->kind, kind) << name;
        EXPECT_EQ(codec->quality, 75);
        EXPECT_FALSE(codec->hardwareEncoding);
    }
    EXPECT_EQ(errorOf([] { createAviCodec("h264"); }),
              "AviCodec::AviCodec: Unknown codec name h264");
    EXPECT_EQ(errorOf([] { createAviCodec(""); }), "AviCodec::AviCodec: Unknown codec name ");
}

// Real encodes, a few small frames each, read back by ffprobe: the codec each kind stands for,
// the size (odd sizes lose their last column and row), every frame present after close (none
// lost in the encoder), and the frame rate (0 falls back to the default).
TEST(AviWriter, RecordsReadBackByFfprobe) {
    struct Case {
        const char* codec;
        int width, height;
        float fps;
        int frames;
        const char* expected_codec;
        int expected_width, expected_height;
        const char* expected_rate;
    };
    const Case cases[] = {
        {"H264", 64, 48, 25.0f, 7, "h264", 64, 48, "25/1"},
        {"H265", 64, 48, 30.0f, 5, "hevc", 64, 48, "30/1"},
        {"WMV3", 48, 32, 15.0f, 3, "h264", 48, 32, "15/1"},
        {"RGB32", 48, 32, 15.0f, 3, "h264", 48, 32, "15/1"},
        {"H264", 65, 49, 10.0f, 4, "h264", 64, 48, "10/1"},
        {"H265", 33, 17, 10.0f, 3, "hevc", 32, 16, "10/1"},
        {"H264", 32, 32, 0.0f, 3, "h264", 32, 32, "30/1"},
    };
    TempFolder folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " case " + std::to_string(n));
        std::filesystem::path path = folder.path() / ("clip" + std::to_string(n++) + ".avi");
        const auto codec = createAviCodec(c.codec);
        auto file = avi_writer::createAviFile(path, *codec, c.width, c.height, c.fps);
        EXPECT_EQ(path.extension(), ".mp4");
        Frame frame(c.width, c.height, {200, 40, 40}, {40, 40, 200}, 12);
        for (int i = 0; i < c.frames; ++i) {
            frame.addTo(*file);
        }
        file->close();
        const VideoProbe probe = probeVideo(path);
        EXPECT_EQ(probe.codec, c.expected_codec);
        EXPECT_EQ(probe.width, c.expected_width);
        EXPECT_EQ(probe.height, c.expected_height);
        EXPECT_EQ(probe.frames, c.frames);
        EXPECT_EQ(probe.frameRate, c.expected_rate);
        EXPECT_NE(probe.format.find("mp4"), std::string::npos);
    }
}

TEST(AviWriter, PicturesKeepColoursAndOrientation) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "colours.mp4";
    const auto codec = createAviCodec("H264");
    codec->quality = 100;
    auto file = avi_writer::createAviFile(path, *codec, 64, 64, 30.0f);
    Frame frame(64, 64, {220, 30, 30}, {30, 30, 220});
    for (int i = 0; i < 3; ++i) {
        frame.addTo(*file);
    }
    file->close();

    const std::vector<std::uint8_t> rgb = decodeFrameRgb(path, 2);
    ASSERT_EQ(rgb.size(), 64u * 64u * 3u);
    auto pixel = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * 64 + x) * 3]; };
    const std::uint8_t* top = pixel(32, 12);
    const std::uint8_t* bottom = pixel(32, 52);
    EXPECT_GT(top[0], 180);
    EXPECT_LT(top[2], 80);
    EXPECT_GT(bottom[2], 180);
    EXPECT_LT(bottom[0], 80);
}

// The encoders are tuned for low latency: every frame's packet is written by the addFrame that
// brought it, so nothing is held back in the encoder while a recording runs.
TEST(AviWriter, NoFrameHeldBack) {
    TempFolder folder;
    for (const char* name : {"H264", "H265"}) {
        SCOPED_TRACE(name);
        std::filesystem::path path = folder.path() / (std::string(name) + ".mp4");
        const auto codec = createAviCodec(name);
        ffmpegVideo::ffmpegAviFile file(path, *codec, 64, 48, 30.0f);
        for (int i = 0; i < 4; ++i) {
            Frame frame(64, 48, {static_cast<std::uint8_t>(i * 50), 0, 0}, {0, 0, 0});
            frame.addTo(file);
            EXPECT_EQ(file.packetsWritten(), i + 1);
        }
        file.close();
        EXPECT_EQ(file.packetsWritten(), 4);
    }
}

// Frames keep their times: a gap where frames were lost stays a gap, a frame that comes sooner
// than one period after the one before takes the next period, and the file lasts as long as the
// recording did.
TEST(AviWriter, FramesKeepTheirTimesAcrossGaps) {
    using std::chrono::milliseconds;
    struct Step {
        int arrival_ms;
        int period; // where the frame belongs, in periods of 1/30 s
    };
    const Step steps[] = {{1000, 0},  {1033, 1},  {1067, 2}, {1400, 12},
                          {1433, 13}, {1440, 14}, {2000, 30}};
    TempFolder folder;
    for (const char* name : {"H264", "H265"}) {
        SCOPED_TRACE(name);
        std::filesystem::path path = folder.path() / (std::string(name) + ".mp4");
        const auto codec = createAviCodec(name);
        auto file = avi_writer::createAviFile(path, *codec, 64, 48, 30.0f);
        Frame frame(64, 48, {200, 40, 40}, {40, 40, 200});
        for (const Step& step : steps) {
            frame.addAt(*file, milliseconds(step.arrival_ms));
        }
        file->close();
        const std::vector<double> times = framePresentationTimes(path);
        ASSERT_EQ(times.size(), std::size(steps));
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[0], steps[i].period / 30.0, 0.002) << "frame " << i;
        }
        EXPECT_NEAR(probeVideo(path).duration, 31 / 30.0, 0.01);
    }
}

TEST(AviWriter, PathBecomesMp4) {
    TempFolder folder;
    const auto codec = createAviCodec("H264");
    std::filesystem::path with_extension = folder.path() / "clip.avi";
    avi_writer::createAviFile(with_extension, *codec, 32, 32, 30.0f)->close();
    EXPECT_EQ(with_extension, folder.path() / "clip.mp4");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "clip.mp4"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "clip.avi"));

    std::filesystem::path without = folder.path() / "clip2";
    avi_writer::createAviFile(without, *codec, 32, 32, 30.0f)->close();
    EXPECT_EQ(without, folder.path() / "clip2.mp4");
    EXPECT_TRUE(std::filesystem::exists(without));
}

TEST(AviWriter, WrongImageSizeChangesNothing) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "size.mp4";
    const auto codec = createAviCodec("H264");
    ffmpegVideo::ffmpegAviFile file(path, *codec, 32, 24, 30.0f);
    Frame good(32, 24, {1, 2, 3}, {4, 5, 6});
    good.addTo(file);
    EXPECT_EQ(file.nextFrameIndex(), 1);
    for (const auto& [w, h] : {std::pair{31, 24}, {32, 23}, {33, 24}, {24, 32}}) {
        Frame wrong(w, h, {1, 2, 3}, {4, 5, 6});
        EXPECT_EQ(errorOf([&] { wrong.addTo(file); }), "Wrong image size.") << w << "x" << h;
        EXPECT_EQ(file.nextFrameIndex(), 1);
    }
    good.addTo(file);
    file.close();
    EXPECT_EQ(probeVideo(path).frames, 2);
}

TEST(AviWriter, SecondCloseDoesNothing) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "twice.mp4";
    const auto codec = createAviCodec("H265");
    auto file = avi_writer::createAviFile(path, *codec, 32, 32, 30.0f);
    Frame frame(32, 32, {9, 9, 9}, {90, 90, 90});
    frame.addTo(*file);
    frame.addTo(*file);
    file->close();
    const auto size = std::filesystem::file_size(path);
    EXPECT_NO_THROW(file->close());
    EXPECT_EQ(std::filesystem::file_size(path), size);
    file.reset(); // the destructor closes nothing more
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(probeVideo(path).frames, 2);
}

TEST(AviWriter, DestructorFinishesTheFile) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "dropped.mp4";
    {
        const auto codec = createAviCodec("H264");
        auto file = avi_writer::createAviFile(path, *codec, 32, 32, 30.0f);
        Frame frame(32, 32, {9, 9, 9}, {90, 90, 90});
        for (int i = 0; i < 4; ++i) {
            frame.addTo(*file);
        }
    }
    EXPECT_EQ(probeVideo(path).frames, 4);
}

TEST(AviWriter, FileThatCannotBeCreated) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "missing" / "clip.avi";
    const auto codec = createAviCodec("H264");
    EXPECT_EQ(errorOf([&] { avi_writer::createAviFile(path, *codec, 32, 32, 30.0f); }),
              "Failed to open file: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    EXPECT_EQ(errorOf([&] { avi_writer::createAviFile(path, *codec, 1, 1, 30.0f); }),
              "Failed to open codec");
}

// An existing file is opened without being emptied, and the check sees which file it is first:
// one refused there (the file another recording writes, by a name of its own) keeps every byte;
// one accepted becomes the video.
TEST(AviWriter, AnExistingFileIsEmptiedOnlyAfterTheCheckAcceptedIt) {
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "recorded.mp4";
    const std::string bytes = "another recording's video";
    { std::ofstream(file) << bytes; }
    std::filesystem::create_hard_link(file, folder.path() / "hard.mp4");
    std::filesystem::create_symlink(file, folder.path() / "soft.mp4");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const avi_writer::FileIdentity identity{static_cast<std::uint64_t>(status.st_dev),
                                            static_cast<std::uint64_t>(status.st_ino)};
    const auto codec = createAviCodec("H264");
    for (const char* name : {"hard.avi", "soft.mp4", "recorded.mp4"}) {
        SCOPED_TRACE(name);
        std::filesystem::path path = folder.path() / name;
        std::optional<avi_writer::FileIdentity> seen;
        const std::string failure = errorOf([&] {
            avi_writer::createAviFile(path, *codec, 32, 32, 30.0f,
                                      [&](const avi_writer::FileIdentity& opened) {
                                          seen = opened;
                                          throw std::runtime_error("in use");
                                      });
        });
        EXPECT_EQ(failure, "in use");
        EXPECT_EQ(seen, identity);
        EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

    std::filesystem::path path = folder.path() / "hard.mp4";
    std::optional<avi_writer::FileIdentity> seen;
    auto video =
        avi_writer::createAviFile(path, *codec, 32, 32, 30.0f,
                                  [&](const avi_writer::FileIdentity& opened) { seen = opened; });
    EXPECT_EQ(seen, identity);
    Frame frame(32, 32, {9, 9, 9}, {90, 90, 90});
    frame.addTo(*video);
    frame.addTo(*video);
    video->close();
    EXPECT_EQ(probeVideo(file).frames, 2) << "the accepted file became the video";
}

// A disk that fills up while recording: the failure surfaces as a WriteError from addFrame, the
// close still runs every step and reports that the file could not be finished, and a second
// close does nothing.
TEST(AviWriter, DiskFullMidway) {
    TempFolder folder;
    std::filesystem::path path = folder.path() / "full.mp4";
    const auto codec = createAviCodec("H264");
    codec->quality = 100;
    Frame frame(320, 240, {0, 0, 0}, {0, 0, 0});
    std::string failure;
    {
        FileSizeLimit limit(64 * 1024);
        auto file = avi_writer::createAviFile(path, *codec, 320, 240, 30.0f);
        // Noise does not compress: the limit is reached after a few dozen frames.
        std::uint32_t seed = 1;
        for (int i = 0; i < 300 && failure.empty(); ++i) {
            for (auto& byte : frame.pixels) {
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t>(seed >> 24);
            }
            try {
                frame.addTo(*file);
            } catch (const avi_writer::WriteError& e) {
                failure = e.what();
            }
        }
        EXPECT_THROW(file->close(), avi_writer::WriteError);
        EXPECT_NO_THROW(file->close());
    }
    // The system's words for the failure, not FFmpeg's number for it.
    EXPECT_EQ(failure, "Failed to write frame: File too large");
    EXPECT_LE(std::filesystem::file_size(path), 64u * 1024u);
}

// A FIFO in place of the video file, itself or through a link, is not opened (that would wait
// for a reader without end) and stays as it is.
TEST(AviWriter, AFifoIsNotOpened) {
    TempFolder folder;
    const std::filesystem::path fifo = folder.path() / "fifo.mp4";
    ASSERT_TRUE(make_fifo(fifo));
    std::filesystem::create_symlink(fifo, folder.path() / "link.mp4");
    const auto codec = createAviCodec("H264");
    for (const char* name : {"fifo.mp4", "link.mp4"}) {
        SCOPED_TRACE(name);
        std::filesystem::path path = folder.path() / name;
        std::string failure;
        EXPECT_TRUE(returns_without_waiting_for_a_reader(fifo, [&] {
            failure = errorOf([&] { avi_writer::createAviFile(path, *codec, 32, 32, 30.0f); });
        }));
        EXPECT_EQ(failure, "Failed to open file: not a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A disk that fills up after several groups of pictures: what was written before the failure
// is a file that FFmpeg's reader opens and decodes, all frames but those of the last, unfinished
// group at most; and a file finished normally holds every frame in the same layout.
TEST(AviWriter, WhatWasWrittenBeforeADiskFailureStaysPlayable) {
    constexpr int group = 12; // frames from one key frame to the next
    for (const char* name : {"H264", "H265"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        std::filesystem::path path = folder.path() / "full.mp4";
        const auto codec = createAviCodec(name);
        codec->quality = 100;
        Frame frame(160, 120, {0, 0, 0}, {0, 0, 0});
        int accepted = 0;
        std::string failure;
        {
            FileSizeLimit limit(256 * 1024);
            auto file = avi_writer::createAviFile(path, *codec, 160, 120, 30.0f);
            std::uint32_t seed = 7;
            for (int i = 0; i < 2000 && failure.empty(); ++i) {
                for (auto& byte : frame.pixels) {
                    seed = seed * 1664525u + 1013904223u;
                    byte = static_cast<std::uint8_t>(seed >> 24);
                }
                try {
                    frame.addTo(*file);
                    ++accepted;
                } catch (const avi_writer::WriteError& e) {
                    failure = e.what();
                }
            }
            EXPECT_THROW(file->close(), avi_writer::WriteError);
        }
        ASSERT_FALSE(failure.empty()) << "the limit was never reached";
        ASSERT_GT(accepted, 3 * group) << "the test needs several groups before the failure";
        const VideoProbe probe = probeVideo(path);
        EXPECT_EQ(probe.format.find("mp4") != std::string::npos, true) << probe.format;
        EXPECT_EQ(probe.width, 160);
        EXPECT_LE(probe.frames, accepted);
        // H.265 encodes on frame threads and hands its packets out a few frames late.
        const int late = std::string(name) == "H265" ? 8 : 0;
        EXPECT_GE(probe.frames, accepted - group - late) << "frames accepted: " << accepted;
    }
}

} // namespace
