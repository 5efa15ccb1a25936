// Histogram counts for every image type, sampling, the hand-over to the GUI side, the settings
// file and drawing through a recording driver.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "controllers/histogram.h"
#include "imageutil/image.h"
#include "recording_driver.h"
#include "temp_folder.h"

using app::Histogram;
using HistogramHelper::histogram_data;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// A frame that owns its bytes: exactly height * pitch of them, so a read past the end is a
// read outside the frame.
struct Frame {
    // The pitch has no padding, so `bytes` is exactly height * pitch long and zero-filled. `d`
    // points into `bytes`, so the descriptor is only usable while this Frame lives.
    Frame(image_type type, std::uint32_t width, std::uint32_t height) {
        const std::uint32_t pitch = width * ImageUtil::bytes_per_pixel(type);
        bytes.assign(static_cast<std::size_t>(pitch) * height, 0);
        d = {type, width, height, pitch, false, bytes.data()};
    }
    std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
        // Address of pixel (x, y): y * pitch + x * bytes per pixel. The size_t casts keep the
        // product from wrapping in 32 bits on large frames.
        return bytes.data() + static_cast<std::size_t>(y) * d.pitch +
               static_cast<std::size_t>(x) * ImageUtil::bytes_per_pixel(d.type);
    }
    std::vector<std::uint8_t> bytes;
    image_descriptor d;
};

histogram_data count(const image_descriptor& frame) {
    // The bins start value-initialized to zero, so the result holds only this frame's counts.
    histogram_data data{};
    HistogramHelper::get_histogram(frame, data);
    return data;
}

float plane_sum(const histogram_data& data, int plane) {
    // Plane p occupies bins [p * 256, p * 256 + 256). Its sum is the number of samples counted
    // into that plane.
    return std::accumulate(data.begin() + plane * 256, data.begin() + plane * 256 + 256, 0.0f);
}

// Bins of one plane that are not zero, as (bin, count).
std::vector<std::pair<int, int>> bins(const histogram_data& data, int plane) {
    std::vector<std::pair<int, int>> out;
    for (int b = 0; b < 256; ++b) {
        if (data[plane * 256 + b] != 0.0f) {
            // Counts are cast to int so the expectations can be written as plain pairs. The bins
            // come out in ascending order.
            out.emplace_back(b, static_cast<int>(data[plane * 256 + b]));
        }
    }
    return out;
}

using Bins = std::vector<std::pair<int, int>>;

// Plane indices into histogram_data, in the order the tests read them.
constexpr int R = 0, G = 1, B = 2, Y = 3;

} // namespace

TEST(HistogramCounts, ColourAndMonoTypes) {
    // Luma weights 79, 150 and 27 sum to 256, so the shift divides by 256. For R 30, G 20, B 10:
    // (2370 + 3000 + 270) >> 8 = 5640 >> 8 = 22.
    const int gray = (79 * 30 + 150 * 20 + 27 * 10) >> 8;
    {
        Frame f(image_type::RGB24, 4, 2);
        // Bytes are written 10, 20, 30 per pixel. The counts show the first byte is taken as blue
        // and the third as red; 4 x 2 gives 8 pixels.
        for (std::size_t i = 0; i < f.bytes.size(); i += 3) {
            f.bytes[i] = 10;
            f.bytes[i + 1] = 20;
            f.bytes[i + 2] = 30;
        }
        const auto data = count(f.d);
        EXPECT_EQ(bins(data, R), (Bins{{30, 8}}));
        EXPECT_EQ(bins(data, G), (Bins{{20, 8}}));
        EXPECT_EQ(bins(data, B), (Bins{{10, 8}}));
        EXPECT_EQ(bins(data, Y), (Bins{{gray, 8}}));
    }
    {
        Frame f(image_type::RGB32, 4, 2);
        for (std::size_t i = 0; i < f.bytes.size(); i += 4) {
            const std::uint8_t px[4] = {10, 20, 30, 99};
            std::memcpy(&f.bytes[i], px, 4);
        }
        const auto data = count(f.d);
        EXPECT_EQ(bins(data, R), (Bins{{30, 8}}));
        EXPECT_EQ(bins(data, B), (Bins{{10, 8}})) << "the fourth byte is not counted";
        EXPECT_EQ(bins(data, Y), (Bins{{gray, 8}}));
    }
    {
        // Each channel is two bytes: a low byte of 0x7F and a high byte holding the value. Only
        // the high byte decides the bin, and the fourth channel (0xFFFF) is not counted.
        Frame f(image_type::RGB64, 2, 2);
        for (std::size_t i = 0; i < f.bytes.size(); i += 8) {
            const std::uint8_t px[8] = {0x7F, 10, 0x7F, 20, 0x7F, 30, 0xFF, 0xFF};
            std::memcpy(&f.bytes[i], px, 8);
        }
        const auto data = count(f.d);
        EXPECT_EQ(bins(data, R), (Bins{{30, 4}}));
        EXPECT_EQ(bins(data, G), (Bins{{20, 4}}));
        EXPECT_EQ(bins(data, B), (Bins{{10, 4}}));
    }
    {
        Frame f(image_type::MONO8, 100, 50);
        // 100 x 50 = 5000 pixels, all counted. Mono data lands only in the Y plane.
        std::fill(f.bytes.begin(), f.bytes.end(), 50);
        const auto data = count(f.d);
        EXPECT_EQ(bins(data, Y), (Bins{{50, 5000}}));
        EXPECT_TRUE(bins(data, R).empty() && bins(data, G).empty() && bins(data, B).empty());
    }
    {
        Frame f(image_type::MONO16, 3, 3);
        // The low byte 0xFF must be ignored. A 16-bit mono sample puts its high byte, 50, into all
        // four planes.
        for (std::size_t i = 0; i < f.bytes.size(); i += 2) {
            f.bytes[i] = 0xFF;
            f.bytes[i + 1] = 50;
        }
        const auto data = count(f.d);
        for (int plane : {R, G, B, Y}) {
            EXPECT_EQ(bins(data, plane), (Bins{{50, 9}})) << plane;
        }
    }
}

// The expected colours show that green comes from the first green site in raster order. For GRBG
// the top-left 10 is green and the top-right 20 is red; for GBRG, 10 is green and 30 is red.
TEST(HistogramCounts, BayerPatternsReadTheBlockRightOfAndBelowTheSample) {
    // A 2x2 frame holds one sample whose block is the whole frame: 10 20 / 30 40.
    struct Case {
        image_type type;
        int red, green, blue;
    };
    const Case cases[] = {
        {image_type::RGGB8, 10, 20, 40},  {image_type::GRBG8, 20, 10, 30},
        {image_type::GBRG8, 30, 10, 20},  {image_type::BGGR8, 40, 20, 10},
        {image_type::RGGB16, 10, 20, 40}, {image_type::GRBG16, 20, 10, 30},
        {image_type::GBRG16, 30, 10, 20}, {image_type::BGGR16, 40, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zor_imagesource::image_type_name(c.type));
        Frame f(c.type, 2, 2);
        const std::uint8_t values[4] = {10, 20, 30, 40};
        const std::uint32_t bpp = ImageUtil::bytes_per_pixel(c.type);
        // i % 2 and i / 2 walk the 2 x 2 frame in raster order. For 16-bit types the value goes
        // into the high byte and 0xEE into the low byte, which must not show up in any bin.
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::uint8_t* p = f.pixel(i % 2, i / 2);
            p[bpp - 1] = values[i]; // the high byte of a 16-bit sample
            if (bpp == 2) {
                p[0] = 0xEE;
            }
        }
        const auto data = count(f.d);
        EXPECT_EQ(bins(data, R), (Bins{{c.red, 1}}));
        EXPECT_EQ(bins(data, G), (Bins{{c.green, 1}}));
        EXPECT_EQ(bins(data, B), (Bins{{c.blue, 1}}));
        // For RGGB: (79 * 10 + 150 * 20 + 27 * 40) >> 8 = 4870 >> 8 = 19.
        EXPECT_EQ(bins(data, Y), (Bins{{(79 * c.red + 150 * c.green + 27 * c.blue) >> 8, 1}}));
    }
}

TEST(HistogramCounts, BayerSamplesOnTheLastRowAndColumnAreSkipped) {
    // Every row and column of a small frame is sampled; those on the last row or column would
    // need pixels outside the frame.
    for (auto type : {image_type::BGGR8, image_type::GBRG16}) {
        // In a 5 x 3 frame, samples come from columns 0 to 3 and rows 0 to 1, giving 4 * 2 = 8
        // samples. A 1-row frame has no row below, so it counts nothing.
        Frame f(type, 5, 3);
        std::fill(f.bytes.begin(), f.bytes.end(), 7);
        const auto data = count(f.d);
        EXPECT_EQ(plane_sum(data, R), 4.0f * 2.0f);
        EXPECT_EQ(plane_sum(data, Y), 8.0f);
    }
    Frame single_line(image_type::RGGB8, 8, 1);
    EXPECT_EQ(plane_sum(count(single_line.d), Y), 0.0f);
}

TEST(HistogramCounts, YuvPixelsAreConverted) {
    Frame f(image_type::YUV422, 2, 1);
    // Byte order is Y0, U, Y1, V. A V of 255 drives red and blue to the clip at 255 and pulls
    // green down to 166 for both pixels.
    const std::uint8_t pair[4] = {255, 128, 255, 255};
    std::memcpy(f.bytes.data(), pair, 4);
    const auto data = count(f.d);
    EXPECT_EQ(bins(data, R), (Bins{{255, 2}}));
    EXPECT_EQ(bins(data, G), (Bins{{166, 2}}));
    EXPECT_EQ(bins(data, B), (Bins{{255, 2}}));

    // The second pixel of a pair takes the pair's second luma. Full range, as the picture is
    // shown: grey Y comes out as the same level, black 0 as 0 and white 255 as 255.
    for (const std::uint8_t levels : {std::uint8_t{0}, std::uint8_t{16}, std::uint8_t{235}}) {
        // Neutral chroma (128) makes each pixel grey. The first pixel sits at `levels` and the
        // second at 255, so every colour plane gets two bins. 16 and 235 are not stretched.
        const std::uint8_t mixed[4] = {levels, 128, 255, 128};
        std::memcpy(f.bytes.data(), mixed, 4);
        const auto grey = count(f.d);
        for (const int plane : {R, G, B}) {
            EXPECT_EQ(bins(grey, plane), (Bins{{levels, 1}, {255, 1}})) << int(levels);
        }
    }
}

TEST(HistogramCounts, SamplingOfALargeFrame) {
    // All-zero MONO8 at 1920 x 1080 yields 128 * 135 = 17280 counted samples, not 2073600.
    Frame f(image_type::MONO8, 1920, 1080);
    const auto data = count(f.d);
    EXPECT_EQ(plane_sum(data, Y), 128.0f * 135.0f);
    Frame g(image_type::BGGR8, 4096, 3000);
    // 4096 / 32 = 128 columns. Rows 0, 23, ..., 2990 give 131, and each has the row below it
    // inside the frame.
    EXPECT_EQ(plane_sum(count(g.d), Y), 128.0f * 131.0f); // every 32nd column, every 23rd row
}

TEST(HistogramCounts, UnknownTypesThrowAndEmptyFramesCountNothing) {
    Histogram histogram;
    Frame good(image_type::MONO8, 2, 2);
    // A first good frame leaves pending data, so the test can check that failed updates do not
    // overwrite it.
    histogram.updateHistogram(good.d);
    for (int type : {0, 15, -1}) {
        image_descriptor bad = good.d;
        // These integers are not accepted as image types. Each one must raise runtime_error with
        // exactly this message.
        bad.type = static_cast<image_type>(type);
        try {
            histogram.updateHistogram(bad);
            FAIL() << type;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown image_type in get_histogram.");
        }
    }
    EXPECT_EQ(histogram.pending_type, static_cast<int>(image_type::MONO8))
        << "the previous data stays";
    EXPECT_EQ(plane_sum(*histogram.pending_data, Y), 4.0f);

    image_descriptor empty = good.d;
    // Zero width counts nothing and does not throw.
    empty.width = 0;
    EXPECT_EQ(plane_sum(count(empty), Y), 0.0f);
}

TEST(Histogram, UpdatesAtMostEvery100Milliseconds) {
    // Static storage lets the capture-less lambda assigned to `clock` read `now`. The clock is in
    // milliseconds here.
    static std::int64_t now = 0;
    Histogram histogram;
    histogram.clock = [] { return now; };
    now = 10'000;
    EXPECT_TRUE(histogram.needUpdate());
    now = 10'050;
    EXPECT_FALSE(histogram.needUpdate());
    now = 10'100;
    // Exactly 100 ms after the last accepted update counts as due again. 50 ms does not.
    EXPECT_TRUE(histogram.needUpdate());
}

TEST(Histogram, OutsideReadersGetTheRawCountsOfTheNewestFrame) {
    Histogram histogram;
    EXPECT_EQ(histogram.latestCounts(Histogram::gray), Histogram::Plane{}) << "zeros before data";
    // The request reads true once, then false until something renews it.
    EXPECT_TRUE(histogram.needDataExternal());
    EXPECT_FALSE(histogram.needDataExternal());

    Frame f(image_type::MONO8, 4, 4);
    std::fill(f.bytes.begin(), f.bytes.end(), 121);
    histogram.updateHistogram(f.d);
    histogram.setDisplayMode(L"Logarithmic");
    const auto counts = histogram.latestCounts(Histogram::gray);
    // The 4 x 4 frame gives 16 in bin 121. Display mode only changes drawn planes, not these
    // counts.
    EXPECT_EQ(counts[121], 16.0f) << "never logarithmic";
    // After the counts were read, no pending data remains.
    EXPECT_EQ(histogram.pending_data, nullptr);
}

TEST(Histogram, SettingsRoundTripThroughTheirFile) {
    TempFolder folder;
    const auto path = folder.path() / "cam_histogram.json";
    Histogram histogram;
    histogram.setShowZerosEnabled(true);
    histogram.setChannelsMode(L"G");
    histogram.setDisplayMode(L"Logarithmic");
    // Because the unknown mode is rejected, "G" from the earlier call is what gets saved.
    histogram.setChannelsMode(L"Purple"); // not a choice: ignored
    histogram.save(path);

    Histogram restored;
    restored.load(path);
    EXPECT_TRUE(restored.showZeros());
    EXPECT_EQ(restored.channelsMode(), L"G");
    EXPECT_EQ(restored.displayMode(), L"Logarithmic");

    Histogram untouched;
    // A missing file keeps the defaults, with "RGB" channels.
    untouched.load(folder.path() / "missing.json");
    EXPECT_EQ(untouched.channelsMode(), L"RGB");
}

// --- drawing ------------------------------------------------------------------------------------

namespace {

struct Drawing {
    std::shared_ptr<zorgx_test::RecordingDriver> driver =
        std::make_shared<zorgx_test::RecordingDriver>();
    zorgx::Graphics g{driver, std::make_shared<zorgx_test::FakeContext>(300, 200)};
    // Constructing Graphics may already record calls. Clearing them leaves only what the histogram
    // draws.
    Drawing() { driver->clearCalls(); }
    std::vector<std::string> shapes() const {
        std::vector<std::string> out;
        for (const auto& call : driver->calls) {
            // rfind(name, 0) == 0 is a prefix test on the call name.
            if (call.rfind("drawRectangle", 0) == 0 || call.rfind("drawLine", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
};

void feed_mono(Histogram& histogram, const std::vector<std::pair<int, int>>& bins_and_counts) {
    std::vector<std::uint8_t> pixels;
    for (const auto& [bin, n] : bins_and_counts) {
        pixels.insert(pixels.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>(bin));
    }
    // One row, with width and pitch both equal to the pixel count. `pixels` outlives the update,
    // which reads from it.
    const image_descriptor frame{image_type::MONO8,
                                 static_cast<std::uint32_t>(pixels.size()),
                                 1,
                                 static_cast<std::uint32_t>(pixels.size()),
                                 false,
                                 pixels.data()};
    histogram.updateHistogram(frame);
}

} // namespace

TEST(HistogramDrawing, NothingBeforeTheFirstData) {
    Histogram histogram;
    Drawing d;
    histogram.drawHistogram(d.g, 0, 5, 100, 40);
    EXPECT_TRUE(d.shapes().empty());
}

TEST(HistogramDrawing, LinearPlaneColumnsOutlineAndBaseline) {
    Histogram histogram;
    histogram.setChannelsMode(L"Grayscale");
    // Frame of 20 pixels: 10 at bin 0, 5 at bin 127, 5 at bin 128. The tallest bin, 10, sets full
    // height.
    feed_mono(histogram, {{0, 10}, {127, 5}, {128, 5}});
    Drawing d;
    // Width 3 at y 5. Each column draws a fill from its top to height 10, an outline to the next
    // column's top and a 1-pixel baseline at y 10.
    histogram.drawHistogram(d.g, 0, 5, 3, 10);
    // Columns at bins 0, 127.5 and 255: heights 10, 5 and 0 of 10.
    EXPECT_EQ(d.shapes(), (std::vector<std::string>{
                              "drawRectangle(0,0,1,10)",
                              "drawLine(0,0,1,5,1)",
                              "drawRectangle(0,10,1,1)",
                              "drawRectangle(1,5,1,5)",
                              "drawLine(1,5,2,10,1)",
                              "drawRectangle(1,10,1,1)",
                              "drawRectangle(2,10,1,1)",
                              "drawLine(2,10,2,10,1)",
                              "drawRectangle(2,10,1,1)",
                          }));
    // The y origin 5 is applied through the matrix, so the shape coordinates start at 0.
    EXPECT_EQ(d.driver->matrix.ty, 5.0f);
    EXPECT_EQ(d.driver->count("setBlend"), 1u);
    // Fill at half alpha in gray, outline opaque.
    const auto colours = d.driver->callsNamed("setColor");
    EXPECT_EQ(colours.front(), "setColor(128,128,128)");
    EXPECT_NE(std::find(d.driver->calls.begin(), d.driver->calls.end(), "setAlpha(0.5)"),
              d.driver->calls.end());
}

TEST(HistogramDrawing, LogarithmicPlanes) {
    Histogram histogram;
    histogram.setDisplayMode(L"Logarithmic");
    // 121 pixels at bin 10 and 1 at bin 20.
    feed_mono(histogram, {{10, 121}, {20, 1}});
    Drawing d;
    histogram.drawHistogram(d.g, 0, 0, 256, 100);
    // ln 121 / ln 1.1 = 4.7958 / 0.09531, about 50.32. A count of 1 is kept at 1 rather than log 1
    // = 0, and empty bins stay 0.
    EXPECT_NEAR(histogram.planes[Histogram::gray][10], std::log(121.0f) / std::log(1.1f), 1e-4);
    EXPECT_NEAR(histogram.planes[Histogram::gray][10], 50.3, 0.05);
    EXPECT_EQ(histogram.planes[Histogram::gray][20], 1.0f);
    EXPECT_EQ(histogram.planes[Histogram::gray][30], 0.0f);
}

TEST(HistogramDrawing, RgbStacksThreePlanesWithTheBlueOneAPixelShorter) {
    Histogram histogram;
    std::vector<std::uint8_t> pixels(4 * 4, 0);
    for (int i = 0; i < 4; ++i) {
        pixels[i * 4 + 0] = 10;  // blue
        pixels[i * 4 + 1] = 200; // green
        pixels[i * 4 + 2] = 100; // red
    }
    // RGB32 bytes are blue, green, red; the fourth byte stays 0.
    histogram.updateHistogram({image_type::RGB32, 4, 1, 16, false, pixels.data()});
    Drawing d;
    histogram.drawHistogram(d.g, 0, 5, 2, 10);
    std::vector<float> offsets;
    for (const auto& call : d.driver->callsNamed("setMatrix")) {
        // ty is taken as the text after the last comma. Repeated values are collapsed, so each
        // plane's offset is listed once.
        const float ty = std::stof(call.substr(call.rfind(',') + 1));
        if (offsets.empty() || offsets.back() != ty) {
            offsets.push_back(ty);
        }
    }
    // Height 10 from y 5: the planes start 26 apart, at 5, 31 and 57.
    EXPECT_EQ(offsets, (std::vector<float>{5, 31, 57}));
    // The blue plane's baseline lies at 9, the others' at 10.
    const auto shapes = d.shapes();
    // The last shape is the blue plane's final baseline.
    EXPECT_EQ(shapes.back(), "drawRectangle(1,9,1,1)");
    EXPECT_EQ(histogram.channelsMode(), L"RGB");
}

TEST(HistogramDrawing, ZeroBinsAreMarkedWhenAsked) {
    Histogram histogram;
    histogram.setShowZerosEnabled(true);
    histogram.setChannelsMode(L"Grayscale");
    feed_mono(histogram, {{0, 3}});
    Drawing d;
    histogram.drawHistogram(d.g, 0, 0, 3, 10);
    // Bins 0, 127 and 255: the last two are empty and get full-height stripes.
    const auto& calls = d.driver->calls;
    // Empty-bin stripes follow this colour change. Every rectangle after it is collected.
    const auto marker = std::find(calls.begin(), calls.end(), "setColor(196,196,64)");
    ASSERT_NE(marker, calls.end());
    std::vector<std::string> stripes;
    for (auto it = marker; it != calls.end(); ++it) {
        if (it->rfind("drawRectangle", 0) == 0) {
            stripes.push_back(*it);
        }
    }
    // Columns 1 and 2 sample empty bins and get stripes from 0 over the full height 10; column 0
    // holds 3 counts.
    EXPECT_EQ(stripes,
              (std::vector<std::string>{"drawRectangle(1,0,1,10)", "drawRectangle(2,0,1,10)"}));
}

TEST(HistogramDrawing, EmptyPlanesAndSingleColumnsNeverDivideByZero) {
    Histogram histogram;
    feed_mono(histogram, {{40, 2}});
    Drawing first;
    // The first draw with mono data switches the channels to Grayscale.
    histogram.drawHistogram(first.g, 0, 0, 8, 10);
    EXPECT_EQ(histogram.channelsMode(), L"Grayscale") << "mono data switches the channels";
    histogram.setChannelsMode(L"R"); // MONO8 leaves the red plane empty
    Drawing d;
    histogram.drawHistogram(d.g, 0, 0, 8, 10);
    for (const auto& call : d.shapes()) {
        EXPECT_EQ(call.find("nan"), std::string::npos) << call;
        EXPECT_EQ(call.find("inf"), std::string::npos) << call;
    }
    // With every red bin at zero, the tallest bin is 0. Column 0 still draws only its baseline, at
    // y 10.
    EXPECT_EQ(d.shapes().front(), "drawRectangle(0,10,1,1)");

    histogram.setChannelsMode(L"Grayscale");
    Drawing single;
    // Width 1 gives one column, at bin 0, which is empty. It draws fill, outline and baseline,
    // with no span between columns to divide by.
    histogram.drawHistogram(single.g, 0, 0, 1, 10);
    EXPECT_EQ(single.shapes().size(), 3u);
    EXPECT_EQ(single.shapes().front(), "drawRectangle(0,10,1,1)"); // bin 0 is empty
}
