// Styles, the style sheet and frame drawing.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_fixture.h"
#include "log_capture.h"
#include "zorgx/font.h"
#include "zorgx/gui/label.h"

namespace {

using Calls = std::vector<std::string>;
using zorgx::Color;
using zorgx::Rect;
using zorgx::Style;

// Colour returned for unknown or unreadable colours and used as the default skin and state text
// colour.
constexpr Color white{255, 255, 255, 255};

class StyleTest : public zorgx_test::GuiTest {
protected:
    // Test sheet. "alias" names "accent" and "zzz" names "later", so a colour may name another
    // colour whose key sorts before or after it. "byfile" and "byfile2" name a font by file,
    // "missingfont" names a file that does not exist, and "ringed" sets all three rings plus an
    // unknown key.
    std::string sheet() override {
        return R"({
  "colors": { "accent": "007acc", "alias": "accent", "zzz": "later" , "later": "ff0000" },
  "fonts": { "big": { "file": "arial.ttf", "size": 20 } },
  "styles": {
    "plain": { "textcolor": "000000", "font": "big",
               "states": { "hover": { "skinColor": "00ff00" } } },
    "byfile": { "font": "arial.ttf" },
    "byfile2": { "font": "arial.ttf" },
    "missingfont": { "font": "nofont.ttf" },
    "ringed": { "border": [-1, -1, 1, 1], "padding": [-2, -2, 2, 2], "margin": [-3, -3, 3, 3],
                "borderColor": "accent", "backgroundColor": "ff0000", "skinColor": "0000ff",
                "ignored": 5 }
  }
})";
    }
    void SetUp() override {
        GuiTest::SetUp();
        start();
    }
};

// A colour text is read as two-digit hex pieces for red, green and blue. Any fourth piece is
// ignored and alpha is always 255. Text that does not give three readable pieces falls back to
// white, and a known colour name is looked up instead.
TEST_F(StyleTest, ColourTexts) {
    struct Case {
        std::string text;
        Color expected;
    };
    for (const Case& k : {
             Case{"00ff00", {0, 255, 0, 255}},
             Case{"00ff0080", {0, 255, 0, 255}}, // the fourth byte is ignored
             Case{"3f3f46", {0x3f, 0x3f, 0x46, 255}},
             Case{"0f0", white},     // pieces 0f and 0: two bytes
             Case{"#00ff00", white}, // a number sign makes the first piece unreadable
             Case{"", white},
             Case{"zz0000", white},
             Case{"accent", {0x00, 0x7a, 0xcc, 255}},
         }) {
        EXPECT_EQ(ui.read_color(k.text), k.expected) << k.text;
    }
}

// Both references are resolved: "alias" through "accent", and "zzz" through "later", which is
// defined after it.
TEST_F(StyleTest, ColoursMayNameColoursThatSortBeforeThem) {
    EXPECT_EQ(ui.get_color("alias"), (Color{0x00, 0x7a, 0xcc, 255}));
    EXPECT_EQ(ui.get_color("zzz"), (Color{0xff, 0x00, 0x00, 255}));
}

// Each request for an unknown style returns a new default Style, not a shared one: empty name,
// zero padding, white skin, no font and alpha 1. Unknown colours give white and unknown fonts give
// null. Every miss is logged as an error.
TEST_F(StyleTest, UnknownNamesAreLoggedAndAnsweredWithDefaults) {
    LogCapture log;
    auto s1 = ui.get_style("nope");
    auto s2 = ui.get_style("nope");
    EXPECT_NE(s1, s2);
    EXPECT_EQ(s1->name, "");
    EXPECT_EQ(s1->padding, Rect{});
    EXPECT_EQ(s1->skinColor, white);
    EXPECT_EQ(s1->font, nullptr);
    EXPECT_EQ(s1->alpha, 1.0f);
    EXPECT_EQ(ui.get_color("nocolour"), white);
    EXPECT_EQ(ui.get_font("nofont"), nullptr);
    EXPECT_TRUE(log.contains("error|Unknown style: nope"));
    EXPECT_TRUE(log.contains("error|Unknown color: nocolour"));
    EXPECT_TRUE(log.contains("error|Unknown font: nofont"));
}

// get_style returns one shared instance per name. A state copies its parent, including the font,
// and takes the values from its state entry. The text colour is reset to white, and the name is
// the parent's name followed by "_".
TEST_F(StyleTest, StatesInheritEverythingButTheTextColour) {
    auto plain = ui.get_style("plain");
    EXPECT_EQ(plain, ui.get_style("plain")) << "the shared instance";
    EXPECT_EQ(plain->textcolor, (Color{0, 0, 0, 255}));
    auto hover = plain->get_state("hover");
    EXPECT_EQ(hover->textcolor, white);
    EXPECT_EQ(hover->skinColor, (Color{0, 255, 0, 255}));
    EXPECT_EQ(hover->font, plain->font);
    EXPECT_EQ(hover->name, "plain_");
}

// A font named in "fonts" keeps its size of 20. A font named by file is loaded at size 12, once,
// and is shared by every style that names the file and by get_font. A file that cannot be found
// still gives a non-null font.
TEST_F(StyleTest, FontsByNameAndByFile) {
    auto plain = ui.get_style("plain");
    ASSERT_NE(plain->font, nullptr);
    EXPECT_EQ(plain->font, ui.get_font("big"));
    EXPECT_EQ(plain->font->size(), 20u);
    auto byfile = ui.get_style("byfile");
    ASSERT_NE(byfile->font, nullptr);
    EXPECT_EQ(byfile->font->size(), 12u);
    EXPECT_EQ(byfile->font, ui.get_style("byfile2")->font) << "loaded once";
    EXPECT_EQ(byfile->font, ui.get_font("arial.ttf"));
    EXPECT_NE(ui.get_style("missingfont")->font, nullptr) << "falls back to a usable font";
}

// The test works on a copy so that the shared "ringed" style is not changed. A new state copies
// its parent when it is first requested, but with alpha 1. Later requests return the same object,
// so later changes to the parent do not reach it. copy() also resets alpha to 1.
TEST_F(StyleTest, GetStateCopiesOnceAndCopyResetsAlpha) {
    auto style = ui.get_style("ringed")->copy();
    style->alpha = 0.5f;
    auto s = style->get_state("new");
    EXPECT_EQ(s->name, style->name + "_");
    EXPECT_EQ(s->alpha, 1.0f);
    EXPECT_EQ(s->padding, (Rect{-2, -2, 2, 2}));
    EXPECT_EQ(style->get_state("new"), s);
    style->padding = {0, 0, 0, 0};
    EXPECT_EQ(style->get_state("new")->padding, (Rect{-2, -2, 2, 2}));
    EXPECT_EQ(style->copy()->alpha, 1.0f);
}

// Strips are given as x, y, width, height. With a ring of 1 on 100 by 50, the left and right
// strips are 49 high and the top and bottom strips are 99 wide, so each corner pixel is painted
// exactly once. A background and skin with alpha 0 issue no calls at all, which leaves only the
// border colour set.
TEST_F(StyleTest, FrameRingsAreFourStripsThatDoNotOverlap) {
    auto s = std::make_shared<Style>();
    s->border = {-1, -1, 1, 1};
    s->borderColor = {255, 0, 0, 255};
    s->backgroundColor = {0, 0, 0, 0};
    s->skinColor = {0, 0, 0, 0};
    s->draw_frame(g, Rect{0, 0, 100, 50}, 1.0f);
    EXPECT_EQ(driver->callsNamed("drawRectangle"),
              (Calls{"drawRectangle(0,0,1,49)", "drawRectangle(1,0,99,1)",
                     "drawRectangle(99,1,1,49)", "drawRectangle(0,49,99,1)"}));
    EXPECT_EQ(driver->callsNamed("setColor"), (Calls{"setColor(255,0,0)"}));
}

TEST_F(StyleTest, FrameWithAllThreeRingsAndOpacity) {
    auto s = ui.get_style("ringed");
    // Each painted ring sets its colour, then alpha 1, then the given opacity 0.5, and an identity
    // matrix before every rectangle. The border ring uses borderColor, the padding ring
    // backgroundColor and the content skinColor. The margin only shrinks the outer rectangle and
    // is never painted.
    s->draw_frame(g, Rect{10, 10, 110, 60}, 0.5f);
    // margin 3 -> outer {13,13,107,57}; border -> inner {14,14,106,56}; padding 2 -> content.
    EXPECT_EQ(driver->calls, (Calls{"setColor(0,122,204)",
                                    "setAlpha(1)",
                                    "setAlpha(0.5)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(13,13,1,43)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(14,13,93,1)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(106,14,1,43)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(13,56,93,1)",
                                    "setColor(255,0,0)",
                                    "setAlpha(1)",
                                    "setAlpha(0.5)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(14,14,2,40)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(16,14,90,2)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(104,16,2,40)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(14,54,90,2)",
                                    "setColor(0,0,255)",
                                    "setAlpha(1)",
                                    "setAlpha(0.5)",
                                    "setMatrix(1,0,0,1,0,0)",
                                    "drawRectangle(16,16,88,38)"}));
}

// A border of 2 on every side paints no border strips but shifts the inside by -2, so the content
// is drawn at -2,-2 at its full size. In the second frame the count of 5 is the four empty padding
// strips, issued because the background is opaque, plus the content.
TEST_F(StyleTest, EqualOppositeBorderOffsetsPaintNoRingButMoveTheInside) {
    auto s = std::make_shared<Style>();
    s->border = {2, 2, 2, 2};
    s->backgroundColor = {0, 0, 0, 0};
    s->draw_frame(g, Rect{0, 0, 100, 50}, 1.0f);
    EXPECT_EQ(driver->callsNamed("drawRectangle"), (Calls{"drawRectangle(-2,-2,100,50)"}));

    driver->clearCalls();
    auto red = std::make_shared<Style>();
    red->backgroundColor = {255, 0, 0, 255};
    red->draw_frame(g, Rect{0, 0, 100, 50}, 1.0f);
    // No border ring, an (empty) padding ring in red, the content in the default white.
    EXPECT_EQ(driver->callsNamed("setColor"),
              (Calls{"setColor(255,0,0)", "setColor(255,255,255)"}));
    EXPECT_EQ(driver->count("drawRectangle"), 5u);
}

// The first four values are read and the rest ignored; missing values become 0.
TEST_F(StyleTest, RectanglesReadFourValues) {
    EXPECT_EQ(zorgx::gui::read_rect({1, 2, 3, 4, 5}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(zorgx::gui::read_rect({1, 2}), (Rect{1, 2, 0, 0}));
}

// The unknown "ignored" key does not stop the keys around it from being read.
TEST_F(StyleTest, UnknownStyleKeysAreIgnored) {
    auto s = ui.get_style("ringed");
    EXPECT_EQ(s->margin, (Rect{-3, -3, 3, 3}));
    EXPECT_EQ(s->name, "ringed");
}

// Sheets that are broken in different ways: the toolkit logs, keeps what it read and goes on.
struct DamagedSheet {
    // Used as the name of the parameterised test case.
    const char* name;
    const char* text;
    // True when style "a" comes before the faulty entry and must still be readable after the
    // failure.
    bool styles_before_fault_kept;
};

class DamagedSheetTest : public zorgx_test::GuiTest,
                         public ::testing::WithParamInterface<DamagedSheet> {
protected:
    std::string sheet() override { return GetParam().text; }
};

// Initialising from a faulty sheet must not throw. It leaves the ui not initialised, logs an error
// and still provides a root and a default font. A label then renders its text once with default
// styles. deinitialize must clear the root and detach the label from it.
TEST_P(DamagedSheetTest, InitializeLogsAndGoesOnWithDefaultStyles) {
    LogCapture log;
    ASSERT_NO_THROW(start());
    EXPECT_FALSE(ui.initialized());
    EXPECT_TRUE(log.contains("error|")) << log.text();
    ASSERT_NE(root(), nullptr);
    EXPECT_NE(ui.default_font(), nullptr);
    if (GetParam().styles_before_fault_kept) {
        EXPECT_EQ(ui.get_style("a")->name, "a");
    }
    // Controls still work and draw with default styles.
    auto label = zorgx::Control::create_new<zorgx::Label>(ui, 0, 0, 100, 20, L"text", nullptr);
    ui.render(g);
    EXPECT_EQ(driver->count("drawString"), 1u);
    ui.deinitialize();
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(label->parent(), nullptr);
}

// The cases cover a missing or unparsable text, a top level that is not an object, values of the
// wrong type, missing font files, and numbers outside the range of their field (1e10 and
// 4294967297 exceed int, and a font size is negative). The last argument names each case after its
// name field.
INSTANTIATE_TEST_SUITE_P(
    Sheets, DamagedSheetTest,
    ::testing::Values(
        DamagedSheet{"Missing", "", false}, DamagedSheet{"NotJson", "{ \"styles\": ", false},
        DamagedSheet{"NotAnObject", "[1, 2, 3]", false},
        DamagedSheet{"ColourNotAString", R"({"styles": {"a": {}, "b": {"skinColor": 5}}})", true},
        DamagedSheet{"RectNotNumbers", R"({"styles": {"a": {}, "b": {"border": ["x"]}}})", true},
        DamagedSheet{"StylesAnArray", R"({"styles": [1]})", false},
        DamagedSheet{"FontWithoutFile", R"({"fonts": {"f": {"size": 12}}})", false},
        DamagedSheet{"StatesNotAnObject", R"({"styles": {"a": {}, "b": {"states": 3}}})", true},
        // Numbers beyond the range of the field they go to.
        DamagedSheet{"RectBeyondInt", R"({"styles": {"a": {}, "b": {"border": [1e10, 0, 0, 0]}}})",
                     true},
        DamagedSheet{"RectBeyondIntInteger",
                     R"({"styles": {"a": {}, "b": {"padding": [0, 4294967297]}}})", true},
        DamagedSheet{"FontSizeNegative", R"({"fonts": {"f": {"size": -1, "file": "arial.ttf"}}})",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the shipped sheet with nlohmann::json alone, without the toolkit. Every colour must be six
// hex digits, the only form ColourTexts reads without loss. Every widget style must be present.
// Every style and every nested state must name a known font, have its own textcolor because states
// reset it to white, and use colour keys that name entries of "colors".
TEST(ShippedStyleSheet, NamesAFontForEveryStyleAndATextColourForEveryState) {
    std::ifstream in(std::filesystem::path(CALIQO_SOURCE_DIR) / "data" / "windows10.json");
    const auto sheet = nlohmann::json::parse(in);
    const auto& fonts = sheet.at("fonts");
    const auto& colors = sheet.at("colors");
    for (const auto& [name, colour] : colors.items()) {
        EXPECT_EQ(colour.get<std::string>().size(), 6u) << name;
    }
    // Every widget's style is in the sheet.
    for (const char* name : {"label",           "button",
                             "panel",           "window",
                             "close_button",    "verticalScrollBar",
                             "listBox",         "listItem",
                             "comboKnob",       "slider",
                             "sliderrange",     "fader",
                             "spinner",         "spinnerButton",
                             "tableElement",    "tableLayoutPanel",
                             "splitContainer",  "splitter",
                             "accordion",       "accordionPage",
                             "accordionHeader", "accordionContent",
                             "toolBar",         "ribbonGroup",
                             "toolButton"}) {
        EXPECT_TRUE(sheet.at("styles").contains(name)) << name;
    }
    // std::function lets the lambda call itself for nested states. An ASSERT inside it ends only
    // the current call of the lambda, not the test.
    std::function<void(const std::string&, const nlohmann::json&)> check =
        [&](const std::string& path, const nlohmann::json& style) {
            ASSERT_TRUE(style.contains("font")) << path;
            EXPECT_TRUE(fonts.contains(style["font"].get<std::string>())) << path;
            ASSERT_TRUE(style.contains("textcolor")) << path;
            for (const char* key : {"textcolor", "skinColor", "backgroundColor", "borderColor"}) {
                if (style.contains(key)) {
                    EXPECT_TRUE(colors.contains(style[key].get<std::string>())) << path << key;
                }
            }
            if (style.contains("states")) {
                for (const auto& [name, state] : style["states"].items()) {
                    check(path + "/" + name, state);
                }
            }
        };
    for (const auto& [name, style] : sheet.at("styles").items()) {
        check(name, style);
    }
}

class ShippedSheetTest : public zorgx_test::GuiTest {
protected:
    // Feeds the shipped sheet file to the toolkit as the sheet text.
    std::string sheet() override {
        std::ifstream in(std::filesystem::path(CALIQO_SOURCE_DIR) / "data" / "windows10.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The shipped sheet must load with no error logged. Nested states at two levels (fader, then
// hover) must still have a font, and the "selected" colour must resolve.
TEST_F(ShippedSheetTest, ReadsCompletely) {
    LogCapture log;
    start();
    EXPECT_TRUE(ui.initialized());
    EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
    auto scroll = ui.get_style("verticalScrollBar");
    EXPECT_NE(scroll->get_state("fader")->get_state("hover")->font, nullptr);
    EXPECT_EQ(ui.get_color("selected"), (Color{0x00, 0x7a, 0xcc, 255}));
}

} // namespace
