// The live filter chain: its five filters, the conversions between them, the chain kept or
// rebuilt as types and filters change, failed builds and padded frames.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "filter/brightness_contrast_filter.h"
#include "filter/converter.h"
#include "filter/filter_pipeline.h"
#include "filter/invert_filter.h"
#include "filter/perspective_filter.h"
#include "filter/sobel_filter.h"
#include "filter/vignetting_filter.h"
#include "frame.h"

namespace {

using filter_test::Frame;
using zor_imagesource::image_type;

using filter_test::kFill;

// Positions in pipeline.filters, in the order OwnsFiveDisabledFiltersInOrder checks.
enum Index { Invert = 0, Sobel = 1, BrightnessContrast = 2, Perspective = 3, Vignetting = 4 };

// One chain step as name and types, compared by the defaulted ==, so converters and filters are
// checked alike.
struct Step {
    std::wstring name;
    image_type in;
    image_type out;
    bool operator==(const Step&) const = default;
};

// gtest uses this to print Steps in failure messages. Each wide character is narrowed to a char.
std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << std::string(s.name.begin(), s.name.end()) << "(" << int(s.in) << "->" << int(s.out)
              << ")";
}

// Snapshot of the current chain. Inserted converters appear under the name Converter.
std::vector<Step> describe(const filter::FilterPipeline& p) {
    std::vector<Step> steps;
    for (const auto& s : p.steps()) {
        steps.push_back({s->name, s->inputType(), s->outputType()});
    }
    return steps;
}

class Pipeline : public ::testing::Test {
protected:
    // The fixture's pipeline is switched on; a default one is not, as the next test checks.
    Pipeline() { pipeline.active = true; }
    void enable(Index i, bool on = true) { pipeline.filters[i]->setValue(L"Enabled", on); }
    filter::FilterPipeline pipeline;
};

TEST_F(Pipeline, OwnsFiveDisabledFiltersInOrder) {
    filter::FilterPipeline p;
    EXPECT_FALSE(p.active);
    const std::vector<std::wstring> names = {L"Invert", L"Sobel", L"BrightnessContrast",
                                             L"Perspective Correction", L"Vignetting"};
    ASSERT_EQ(p.filters.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(p.filters[i]->name, names[i]);
        EXPECT_FALSE(p.filters[i]->enabled());
    }
    EXPECT_NE(dynamic_cast<filter::SobelFilter*>(p.filters[Sobel].get()), nullptr);
}

// Invert accepts RGB32 directly. The chain is that one filter, runs with no temporary buffer, and
// writes into the caller's frame. With pitch 24 and width 5, only bytes below 20 that are not
// alpha bytes (x % 4 == 3) change. Alpha and padding keep kFill.
TEST_F(Pipeline, SingleFilterUsesCallersDescriptorsDirectly) {
    enable(Invert);
    Frame src(image_type::RGB32, 5, 3, 24);
    src.noise(1);
    Frame dst(image_type::RGB32, 5, 3, 24, kFill);
    pipeline.transform(src.d, dst.d);
    ASSERT_EQ(describe(pipeline),
              (std::vector<Step>{{L"Invert", image_type::RGB32, image_type::RGB32}}));
    EXPECT_EQ(pipeline.temporaryBufferSize(), 0u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 24; ++x) {
            const bool colour = x < 20 && x % 4 != 3;
            EXPECT_EQ(dst.line(y)[x], colour ? static_cast<std::uint8_t>(~src.line(y)[x]) : kFill);
        }
    }
}

// Sobel is reached from RGB24 only through MONO8, so converters are placed before and after it.
TEST_F(Pipeline, Rgb24WithSobelGoesThroughMono8) {
    enable(Sobel);
    Frame src(image_type::RGB24, 6, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 3; x < 6; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                src.at(x, y, c) = 200;
            }
        }
    }
    Frame dst(image_type::RGB24, 6, 4, 0, kFill);
    pipeline.transform(src.d, dst.d);
    EXPECT_EQ(describe(pipeline),
              (std::vector<Step>{{L"Converter", image_type::RGB24, image_type::MONO8},
                                 {L"Sobel", image_type::MONO8, image_type::MONO8},
                                 {L"Converter", image_type::MONO8, image_type::RGB24}}));
    // 6 × 4 × 16 = 384 bytes. A later test shows this grows with the frame, to 10 × 7 × 16.
    EXPECT_EQ(pipeline.temporaryBufferSize(), 6u * 4u * 16u);
    // Edge at columns 2 and 3 (Gx = 800, saturated); grey; the border comes from the zeroed buffer.
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.at(2, 1, c), 255);
        EXPECT_EQ(dst.at(3, 2, c), 255);
        EXPECT_EQ(dst.at(1, 1, c), 0);
        EXPECT_EQ(dst.at(0, 0, c), 0);
    }
}

// Runs the same steps by hand, each into a zeroed buffer of its own.
Frame by_hand(const Frame& source, const std::vector<std::shared_ptr<filter::FilterBase>>& steps) {
    Frame current(source);
    for (const auto& step : steps) {
        Frame next(step->outputType(), source.d.width, source.d.height);
        step->transform(current.d, next.d);
        current.bytes = next.bytes;
        current.d = next.d;
        current.d.data = current.bytes.data();
    }
    return current;
}

// Sobel stays in MONO16, while Perspective and Vignetting run in RGB32, so converters go in after
// Sobel and at the end. Matching by_hand shows the pipeline's shared buffers give the same bytes
// as separate zeroed ones.
TEST_F(Pipeline, Mono16ThroughSobelPerspectiveVignetting) {
    enable(Sobel);
    enable(Perspective);
    enable(Vignetting);
    pipeline.filters[Perspective]->setValue(L"Strength", 40);
    Frame src(image_type::MONO16, 33, 21);
    src.noise(42);
    Frame dst(image_type::MONO16, 33, 21);
    pipeline.transform(src.d, dst.d);
    EXPECT_EQ(describe(pipeline),
              (std::vector<Step>{{L"Sobel", image_type::MONO16, image_type::MONO16},
                                 {L"Converter", image_type::MONO16, image_type::RGB32},
                                 {L"Perspective Correction", image_type::RGB32, image_type::RGB32},
                                 {L"Vignetting", image_type::RGB32, image_type::RGB32},
                                 {L"Converter", image_type::RGB32, image_type::MONO16}}));
    const Frame expected = by_hand(src, pipeline.steps());
    EXPECT_EQ(dst.bytes, expected.bytes);
}

// While the input type and the enabled set stay the same, the chain keeps its step objects, even
// when the frame size changes. Switching a filter off and on again builds new converters around
// the same filter object.
TEST_F(Pipeline, ChainKeptWhileTypesAndEnabledSetStay) {
    enable(Sobel);
    Frame src(image_type::RGB24, 8, 6);
    Frame dst(image_type::RGB24, 8, 6);
    pipeline.transform(src.d, dst.d);
    const auto first = pipeline.steps();
    pipeline.transform(src.d, dst.d);
    EXPECT_EQ(pipeline.steps(), first); // same step objects

    // Another size: same chain, bigger buffers.
    Frame big_src(image_type::RGB24, 10, 7);
    Frame big_dst(image_type::RGB24, 10, 7);
    pipeline.transform(big_src.d, big_dst.d);
    EXPECT_EQ(pipeline.steps(), first);
    EXPECT_EQ(pipeline.temporaryBufferSize(), 10u * 7u * 16u);

    // Toggling off and on rebuilds with new converters.
    enable(Sobel, false);
    pipeline.transform(src.d, dst.d);
    // With nothing enabled, the chain is empty.
    EXPECT_TRUE(pipeline.steps().empty());
    enable(Sobel);
    pipeline.transform(src.d, dst.d);
    ASSERT_EQ(pipeline.steps().size(), 3u);
    EXPECT_NE(pipeline.steps()[0], first[0]);
    EXPECT_EQ(pipeline.steps()[1], first[1]); // the filter itself is the same object
}

// An inactive pipeline writes nothing, even after the enabled set changes.
TEST_F(Pipeline, InactiveWritesNothing) {
    pipeline.active = false;
    enable(Invert);
    Frame src(image_type::MONO8, 4, 4, 0, 1);
    Frame dst(image_type::MONO8, 4, 4, 0, kFill);
    pipeline.transform(src.d, dst.d);
    enable(Sobel);
    pipeline.transform(src.d, dst.d);
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](auto b) { return b == kFill; }));
}

// Active but with nothing enabled: nothing is copied either, unlike the pass-through after a
// failed build.
TEST_F(Pipeline, NoEnabledFilterWritesNothing) {
    Frame src(image_type::MONO8, 4, 4, 0, 1);
    Frame dst(image_type::MONO8, 4, 4, 0, kFill);
    pipeline.transform(src.d, dst.d);
    EXPECT_TRUE(pipeline.steps().empty());
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](auto b) { return b == kFill; }));
}

// Brightness/contrast on RGB24 goes through RGB32 and keeps the colour.
TEST_F(Pipeline, BrightnessContrastOnRgb24KeepsColour) {
    enable(BrightnessContrast);
    pipeline.filters[BrightnessContrast]->setValue(L"Brightness", 10);
    Frame src(image_type::RGB24, 3, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            src.at(x, y, 0) = 10;
            src.at(x, y, 1) = 20;
            src.at(x, y, 2) = 30;
        }
    }
    Frame dst(image_type::RGB24, 3, 2);
    pipeline.transform(src.d, dst.d);
    EXPECT_EQ(describe(pipeline),
              (std::vector<Step>{{L"Converter", image_type::RGB24, image_type::RGB32},
                                 {L"BrightnessContrast", image_type::RGB32, image_type::RGB32},
                                 {L"Converter", image_type::RGB32, image_type::RGB24}}));
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ((std::array<int, 3>{dst.at(x, y, 0), dst.at(x, y, 1), dst.at(x, y, 2)}),
                      (std::array<int, 3>{35, 45, 55}));
        }
    }
}

// Vignetting on RGB64 goes through RGB32 (and back), not through a Bayer type.
TEST_F(Pipeline, VignettingOnRgb64ConvertsThroughRgb32) {
    enable(Vignetting);
    Frame src(image_type::RGB64, 8, 6);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                src.set_word(x, y, c, static_cast<std::uint16_t>((100 + c) << 8));
            }
        }
    }
    Frame dst(image_type::RGB64, 8, 6);
    ASSERT_NO_THROW(pipeline.transform(src.d, dst.d));
    EXPECT_EQ(describe(pipeline),
              (std::vector<Step>{{L"Converter", image_type::RGB64, image_type::RGB32},
                                 {L"Vignetting", image_type::RGB32, image_type::RGB32},
                                 {L"Converter", image_type::RGB32, image_type::RGB64}}));
    // gains holds one value per pixel, row-major at width 8. Each channel is (100 + c) × g / 256,
    // capped at 255 and returned as a high byte with low byte 0. For example, g = 256 keeps 100 +
    // c. Alpha comes back as 65535.
    const auto& gains =
        dynamic_cast<filter::Vignetting::VignettingFilter&>(*pipeline.filters[Vignetting]).gains();
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const auto g = static_cast<std::uint32_t>(gains[y * 8 + x]);
            for (std::uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(dst.word(x, y, c), std::min((100 + c) * g >> 8, 255u) << 8);
            }
            EXPECT_EQ(dst.word(x, y, 3), 65535);
        }
    }
}

// A failed rebuild reports once, then passes frames through unfiltered (the previous chain does
// not keep running); the next change rebuilds.
TEST_F(Pipeline, FailedRebuildPassesThroughUntilNextChange) {
    enable(Invert);
    Frame src(image_type::RGGB16, 6, 4);
    src.noise(3);
    Frame dst(image_type::RGGB16, 6, 4);
    pipeline.transform(src.d, dst.d);
    ASSERT_EQ(pipeline.steps().size(), 1u);
    EXPECT_EQ(dst.bytes[0], static_cast<std::uint8_t>(~src.bytes[0]));

    // Perspective needs RGB32, from which there is no way back to a 16-bit Bayer type.
    enable(Perspective);
    // The build fails once with this message. The chain is then emptied and failed() is set.
    try {
        pipeline.transform(src.d, dst.d);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Failed to convert from RGB32 to RGGB16. No suitable converter exists.");
    }
    EXPECT_TRUE(pipeline.failed());
    EXPECT_TRUE(pipeline.steps().empty());

    for (int frame = 0; frame < 3; ++frame) {
        // dst is refilled each time, so equality shows a fresh copy of the source on every frame.
        std::fill(dst.bytes.begin(), dst.bytes.end(), kFill);
        ASSERT_NO_THROW(pipeline.transform(src.d, dst.d));
        EXPECT_EQ(dst.bytes, src.bytes); // unfiltered, not inverted
    }

    // Disabling Perspective changes the enabled set, so the next frame rebuilds the single Invert
    // step and clears failed().
    enable(Perspective, false);
    pipeline.transform(src.d, dst.d);
    EXPECT_FALSE(pipeline.failed());
    ASSERT_EQ(pipeline.steps().size(), 1u);
    EXPECT_EQ(dst.bytes[0], static_cast<std::uint8_t>(~src.bytes[0]));
}

// A packed YUV camera with a filter on: no chain leads from YUV422, so its frames pass through
// unfiltered, every byte of their lines (two a pixel) copied.
TEST_F(Pipeline, PassThroughCopiesWholeYuv422Lines) {
    enable(Invert);
    Frame src(image_type::YUV422, 6, 4, 12);
    src.noise(5);
    Frame dst(image_type::YUV422, 6, 4, 12, kFill);
    EXPECT_THROW(pipeline.transform(src.d, dst.d), std::runtime_error);
    ASSERT_NO_THROW(pipeline.transform(src.d, dst.d));
    EXPECT_EQ(dst.bytes, src.bytes);
}

// After the YUV422 failure, a MONO8 frame changes the input type, which triggers a rebuild. Invert
// turns 1 into 254.
TEST_F(Pipeline, FailedBuildRetriesWhenTypeChanges) {
    enable(Invert);
    Frame yuv(image_type::YUV422, 4, 2);
    EXPECT_THROW(pipeline.transform(yuv.d, yuv.d), std::runtime_error);
    EXPECT_NO_THROW(pipeline.transform(yuv.d, yuv.d));
    Frame mono(image_type::MONO8, 4, 2, 0, 1);
    Frame out(image_type::MONO8, 4, 2);
    pipeline.transform(mono.d, out.d);
    EXPECT_FALSE(pipeline.failed());
    EXPECT_EQ(out.bytes[0], 254);
}

// addTransform tries each target in turn from the given type. When none is reachable, the message
// names the last target tried, or is empty when there are none, and steps is left unchanged. MONO8
// cannot reach MONO16 but can reach RGB24, so one step to RGB24 is added.
TEST(FilterPipelineAddTransform, Errors) {
    std::vector<std::shared_ptr<filter::FilterBase>> steps;
    try {
        filter::FilterPipeline::addTransform(steps, image_type::RGB32, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Failed to convert from RGB32 to . No suitable converter exists.");
    }
    try {
        filter::FilterPipeline::addTransform(steps, image_type::MONO8,
                                             {image_type::MONO16, image_type::RGGB8});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Failed to convert from MONO8 to RGGB8. No suitable converter exists.");
    }
    EXPECT_TRUE(steps.empty());
    filter::FilterPipeline::addTransform(steps, image_type::MONO8,
                                         {image_type::MONO16, image_type::RGB24});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->outputType(), image_type::RGB24);
}

// Caller frames with padded lines keep their pitch in a chain of several steps.
TEST_F(Pipeline, PaddedFramesInLongerChains) {
    enable(BrightnessContrast);
    pipeline.filters[BrightnessContrast]->setValue(L"Brightness", 10);
    Frame src(image_type::RGB24, 3, 3, 12, 0);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                src.at(x, y, c) = static_cast<std::uint8_t>(10 * (y + 1));
            }
        }
    }
    Frame dst(image_type::RGB24, 3, 3, 12, kFill);
    pipeline.transform(src.d, dst.d);
    ASSERT_EQ(pipeline.steps().size(), 3u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(dst.at(x, y, 1), 10 * (y + 1) + 25);
        }
        for (std::uint32_t b = 9; b < 12; ++b) {
            EXPECT_EQ(dst.line(y)[b], kFill);
        }
    }
}

// The pitch is width × bytes per pixel: RGB64 7 × 8 = 56, GBRG16 14, BGGR8 7, RGB24 21. bottom_up
// is false, and data is the given pointer as passed.
TEST(FilterPipelineTmpBuffer, Descriptor) {
    std::uint8_t byte = 0;
    const auto d = filter::createTmpBuffer(7, 3, image_type::RGB64, &byte);
    EXPECT_EQ(d.pitch, 56u);
    EXPECT_FALSE(d.bottom_up);
    EXPECT_EQ(d.data, &byte);
    EXPECT_EQ(filter::createTmpBuffer(7, 3, image_type::GBRG16, &byte).pitch, 14u);
    EXPECT_EQ(filter::createTmpBuffer(7, 3, image_type::BGGR8, &byte).pitch, 7u);
    EXPECT_EQ(filter::createTmpBuffer(7, 3, image_type::RGB24, &byte).pitch, 21u);
}

} // namespace
