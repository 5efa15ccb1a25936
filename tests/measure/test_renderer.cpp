// The measurement overlay's renderer: the scale bar's ladder, text and place, labels with and
// without a view, and styles and fonts never shared across threads.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "appearance_guard.h"
#include "drawing.h"
#include "fake_plugin_app.h"
#include "measure/measure_appearance.h"
#include "measure/renderer.h"
#include "resource_folder.h"
#include "zorgx/font.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/label.h"

namespace {

using namespace Measure;
using app_test::FakeLiveView;
using measure_test::Drawing;

// Tests the measurement overlay renderer. scaleBarSize picks a bar length and value, scaleBarText
// formats that value with its unit, and a Renderer draws the bar with rectangles and supplies
// labels and styles. With a view, labels and the annotation style live in the view's toolkit and
// are reused. Without one, each call makes a new label in a toolkit of the calling thread, and
// fonts come from the drawing's own graphics. In the cases shown, values are one, two or five
// times a power of ten: the length is pixels per unit times the value, climbing to at least 150 or
// descending until it fits the maximum width.
TEST(ScaleBar, ClimbsTheLadderToAtLeast150PixelsOrDescendsBelowTheMaximum) {
    struct Case {
        float perUnit;
        int maxWidth;
        int length;
        float value;
    };
    // Each case gives pixels per unit, maximum width, expected length and expected value. For
    // example, 401 per unit exceeds 400 at value 1, so the ladder descends to 0.5, and 200.5
    // pixels becomes 200.
    const Case cases[] = {
        {40, 450, 200, 5},     {160, 450, 160, 1},    {1000, 450, 200, 0.2f},   {150, 450, 150, 1},
        {149, 450, 298, 2},    {1, 400, 200, 200},    {0.5f, 400, 250, 500},    {3, 400, 150, 50},
        {500, 400, 250, 0.5f}, {401, 400, 200, 0.5f}, {10000, 200, 200, 0.02f}, {450, 450, 450, 1},
    };
    for (const auto& c : cases) {
        const auto bar = scaleBarSize(c.perUnit, c.maxWidth);
        EXPECT_EQ(bar.length, static_cast<int>(c.length)) << c.perUnit << " / " << c.maxWidth;
        EXPECT_FLOAT_EQ(bar.value, c.value) << c.perUnit << " / " << c.maxWidth;
    }
}

TEST(ScaleBar, NoBarForAScaleThatIsNotAPositiveNumber) {
    // Zero, negative, NaN and infinite scales give a zero-length bar, so there is nothing to draw.
    for (float p : {0.0f, -5.0f, NAN, INFINITY}) {
        EXPECT_EQ(scaleBarSize(p, 400).length, 0) << p;
    }
    EXPECT_GT(scaleBarSize(1.0e-30f, 400).length, 0) << "tiny scales still end";
}

TEST(ScaleBar, ValueTextDropsTrailingZeros) {
    struct Case {
        float value;
        Units::LengthUnit unit;
        const wchar_t* text;
    };
    // 0.0000004 cm prints as "0 cm", so very small values round away before trailing zeros are
    // dropped. The inch value is checked only on its first four characters.
    const Case cases[] = {
        {100, Units::Millimeter, L"100 mm"},      {0.5f, Units::Micrometer, L"0.5 micro m"},
        {20, Units::Centimeter, L"20 cm"},        {1000000, Units::Centimeter, L"1000000 cm"},
        {0.0000004f, Units::Centimeter, L"0 cm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleBarText(c.value, c.unit), c.text);
    }
    EXPECT_EQ(scaleBarText(0.05f, Units::Inch).substr(0, 4), L"0.05");
}

class RendererTest : public ::testing::Test {
protected:
    // The toolkit is initialized on the test drawing's graphics and attached to the fake view, so
    // labels made with the view belong to it.
    void SetUp() override {
        toolkit.initialize(drawing.graphics);
        view.ui = &toolkit;
    }

    // Points resources at the build's data folder for the fixture's lifetime.
    ScopedResourceFolder resources{build_data_folder()};
    Drawing drawing;
    zorgx::gui toolkit;
    FakeLiveView view;
    // The renderer is given the text that calibrationInfoLabel later shows.
    Renderer renderer{L"hint"};
};

// On an 800 by 600 view, a 200-pixel bar for 5 mm gets a one-pixel frame from x 11 and y 549 and a
// fill inside it. Two 10-high ticks sit at x 16 and 216, with the 2-high bar of 200 pixels between
// them.
TEST_F(RendererTest, ScaleBarFrameBarAndTicksAtTheBottomLeft) {
    view.size = {800, 600};
    drawing.driver->clearCalls();
    renderer.drawScaleBar(&drawing.graphics, &view, 200, 5, Units::Millimeter);
    const auto rects = drawing.arguments("drawRectangle");
    ASSERT_GE(rects.size(), 8u);
    const std::vector<std::vector<float>> expected{
        {11, 549, 213, 1},  {11, 591, 213, 1}, {11, 549, 1, 42},  {224, 549, 1, 43},
        {12, 550, 212, 40}, {16, 575, 2, 10},  {216, 575, 2, 10}, {16, 579, 200, 2},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rects[i], expected[i]) << i;
    }
    const auto label = renderer.scaleBarLabel(&drawing.graphics, &view);
    EXPECT_EQ(label->text(), L"5 mm");
    EXPECT_EQ(label->position(), (zorgx::Vec2<int>{11, 549}));
    EXPECT_EQ(label->size(), (zorgx::Vec2<int>{214, 40}));
}

// Without a view, the frame's top still lands 51 pixels above 600, the height the view case had.
// For a 100-pixel bar the frame is 113 wide, 13 more than the bar, as 213 was for 200.
TEST_F(RendererTest, WithoutAViewTheBarSitsOnTheImagesBottom) {
    drawing.driver->clearCalls();
    renderer.drawScaleBar(&drawing.graphics, nullptr, 100, 1, Units::Centimeter);
    const auto rects = drawing.arguments("drawRectangle");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0], (std::vector<float>{11, 600 - 51, 113, 1}));
}

// With a view, the label is cached and returned again. Without one, each call makes a fresh label,
// both of them in one toolkit of this thread, and the view's cached label outlives those calls.
TEST_F(RendererTest, LabelsAreKeptWithAViewAndMadeAnewWithout) {
    const auto first = renderer.scaleBarLabel(&drawing.graphics, &view);
    EXPECT_EQ(renderer.scaleBarLabel(&drawing.graphics, &view), first);
    EXPECT_EQ(&first->owner(), &toolkit);

    const auto own = renderer.scaleBarLabel(&drawing.graphics, nullptr);
    const auto other = renderer.scaleBarLabel(&drawing.graphics, nullptr);
    EXPECT_NE(own, first);
    EXPECT_NE(own, other);
    EXPECT_NE(&own->owner(), &toolkit) << "never in the view's toolkit";
    EXPECT_EQ(&own->owner(), &other->owner()) << "both in this thread's toolkit for the image";
    EXPECT_EQ(renderer.scaleBarLabel(&drawing.graphics, &view), first);
}

// The hint's font follows view.scale, 14 at scale 1 and 28 at scale 2, updated in the same style
// object on the next call.
TEST_F(RendererTest, CalibrationHintFontFollowsTheDisplayScale) {
    const auto hint = renderer.calibrationInfoLabel(&drawing.graphics, &view);
    EXPECT_EQ(hint->text(), L"hint");
    EXPECT_TRUE(hint->multiline);
    EXPECT_TRUE(hint->explicit_line_breaks);
    EXPECT_FALSE(hint->draggable);
    EXPECT_EQ(hint->style()->border, (zorgx::Rect{-2, -2, 2, 2}));
    EXPECT_EQ(hint->style()->padding, (zorgx::Rect{-8, -8, 8, 8}));
    ASSERT_NE(hint->style()->font, nullptr);
    EXPECT_EQ(hint->style()->font->size(), 14u);
    view.scale = 2.0f;
    renderer.calibrationInfoLabel(&drawing.graphics, &view);
    EXPECT_EQ(hint->style()->font->size(), 28u);
}

// The guard restores the process-wide appearance afterwards. The FontSize of 20 set here must
// reach the style's font.
TEST_F(RendererTest, AnnotationStyleIsTheViewsOneStyle) {
    measure_test::AppearanceGuard guard;
    MeasureAppearance::Instance().setValue(L"FontSize", 20);
    const auto style = renderer.annotationStyle(&drawing.graphics, &view).lock();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style, renderer.annotationStyle(&drawing.graphics, &view).lock());
    EXPECT_EQ(style->padding, (zorgx::Rect{-5, -5, 5, 5}));
    EXPECT_EQ(style->border, (zorgx::Rect{-1, -1, 1, 1}));
    EXPECT_EQ(style->margin, (zorgx::Rect{0, 0, 0, 0}));
    EXPECT_EQ(style->borderColor, toolkit.get_color("selected"));
    EXPECT_EQ(style->font->size(), 20u);
}

// A drawing on another thread without a view gets a style of that thread, with a font of its own
// graphics: nothing it draws with is shared with the view's style.
TEST_F(RendererTest, DrawingsWithoutAViewShareNoStyleOrFontWithTheView) {
    const auto viewStyle = renderer.annotationStyle(&drawing.graphics, &view).lock();
    std::shared_ptr<zorgx::Style> threadStyle;
    zorgx::ImageFont* threadFont = nullptr;
    // The second thread has its own Drawing and no view, and its font must be exactly what that
    // thread's graphics returns for the renderer's font file at that size.
    std::thread recorder([&] {
        Drawing frame;
        threadStyle = renderer.annotationStyle(&frame.graphics, nullptr).lock();
        threadFont = threadStyle->font;
        EXPECT_EQ(threadFont, frame.graphics.createFont(Renderer::fontFile,
                                                        threadFont ? threadFont->size() : 0));
        renderer.drawScaleBar(&frame.graphics, nullptr, 150, 1, Units::Centimeter);
    });
    recorder.join();
    ASSERT_NE(threadStyle, nullptr);
    EXPECT_NE(threadStyle, viewStyle);
    EXPECT_NE(viewStyle->font, threadFont);
}

} // namespace
