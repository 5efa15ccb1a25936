// The histogram dock: its settings rows and what they report, the channel entries for colour and
// mono images, the picture's size, and the picture box's background before the handlers draw.
#include "app/qt/QtHistogramSettingsView.h"

#include <QFont>
#include <QFrame>
#include <QImage>
#include <gtest/gtest.h>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtPictureBox.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "fake_qt_context.h"
#include "qt_test_support.h"
#include "zorgx/graphics.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

// The recorders are declared after dock so that they can subscribe to its events in their
// initializers. ScopedLanguage loads the English files, which the titles and entries below are
// compared against.
class HistogramViewTest : public ::testing::Test {
protected:
    app_test::ScopedQtContext context;
    app_test::ScopedLanguage language;
    QtHistogramSettingsView dock{nullptr};
    Recorder<bool> zeros{dock.onShowZerosChanged};
    Recorder<std::wstring> mode{dock.onDisplayModeChanged};
    Recorder<std::wstring> channels{dock.onChannelsChanged};
};

TEST_F(HistogramViewTest, SettingsRowsAndWhatTheyReport) {
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Histogram"));
    const auto pages = dock.accordion()->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->title(), L"Settings");
    EXPECT_EQ(pages[1]->title(), L"Display");
    EXPECT_TRUE(pages[0]->isExpanded());
    EXPECT_TRUE(pages[1]->isExpanded());
    EXPECT_FALSE(dock.showZerosRow()->checked());
    EXPECT_EQ(dock.displayModeRow()->value(), L"Logarithmic");
    EXPECT_EQ(dock.channelsRow()->value(), L"RGB");
    EXPECT_EQ(dock.channelsRow()->entries(), QtHistogramSettingsView::colourChannels);
    // The picture frame and the dock share the same minimum width of 365.
    EXPECT_EQ(dock.pictureFrame()->minimumWidth(), 365);
    EXPECT_EQ(dock.minimumWidth(), 365);
    EXPECT_EQ(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    // Each action is reported once. The click turns the unchecked zeros row on, index 0 of the
    // display mode is "Linear", and index 2 of the channels is "G". The sender is the dock.
    dock.showZerosRow()->click();
    dock.displayModeRow()->setCurrentIndex(0);
    dock.channelsRow()->setCurrentIndex(2);
    ASSERT_EQ(zeros.count(), 1u);
    EXPECT_TRUE(std::get<0>(zeros.calls[0]));
    EXPECT_EQ(zeros.senders[0], static_cast<app::IViewBase*>(&dock));
    ASSERT_EQ(mode.count(), 1u);
    EXPECT_EQ(std::get<0>(mode.calls[0]), L"Linear");
    ASSERT_EQ(channels.count(), 1u);
    EXPECT_EQ(std::get<0>(channels.calls[0]), L"G");
}

// updateData sets the rows without reporting anything. Texts that are not among the entries, such
// as "Cubic" and "Infrared", leave the current values as they are.
TEST_F(HistogramViewTest, UpdateDataShowsSilentlyAndIgnoresUnknownTexts) {
    dock.updateData(true, L"Linear", L"B");
    EXPECT_TRUE(dock.showZerosRow()->checked());
    EXPECT_EQ(dock.displayModeRow()->value(), L"Linear");
    EXPECT_EQ(dock.channelsRow()->value(), L"B");
    dock.updateData(true, L"Cubic", L"Infrared");
    EXPECT_EQ(dock.displayModeRow()->value(), L"Linear");
    EXPECT_EQ(dock.channelsRow()->value(), L"B");
    EXPECT_EQ(zeros.count() + mode.count() + channels.count(), 0u);
}

TEST_F(HistogramViewTest, MonoImagesOfferOnlyGrayscaleWithoutOverwritingTheChoice) {
    dock.updateData(false, L"Logarithmic", L"R");
    dock.updateUi(true, true); // as at creation: nothing happens
    EXPECT_EQ(dock.channelsRow()->count(), 5);

    // Switching to mono replaces the entries with the single "Grayscale" and selects it silently.
    // The earlier "R" is not overwritten, so it returns when colour comes back.
    dock.updateUi(false, true);
    EXPECT_EQ(dock.channelsRow()->entries(), std::vector<std::wstring>{L"Grayscale"});
    EXPECT_EQ(dock.channelsRow()->value(), L"Grayscale");
    EXPECT_EQ(channels.count(), 0u) << "the forced Grayscale is no choice of the user's";

    dock.updateUi(false, false); // the second flag changed: rebuilt, the same single entry
    EXPECT_EQ(dock.channelsRow()->entries(), std::vector<std::wstring>{L"Grayscale"});
    // With only "Grayscale" listed, "R" is not an entry and is ignored, by the same rule as
    // "Infrared" above.
    dock.updateData(false, L"Logarithmic", L"R"); // no entry now: ignored
    EXPECT_EQ(dock.channelsRow()->value(), L"Grayscale");

    dock.updateUi(true, true);
    EXPECT_EQ(dock.channelsRow()->entries(), QtHistogramSettingsView::colourChannels);
    EXPECT_EQ(dock.channelsRow()->value(), L"R") << "the colour choice comes back";
    EXPECT_EQ(channels.count(), 0u);

    // A user's choice while colour is shown is reported as usual.
    dock.channelsRow()->setValue(L"Grayscale");
    ASSERT_EQ(channels.count(), 1u);
    EXPECT_EQ(std::get<0>(channels.calls[0]), L"Grayscale");
}

// The sizes from the first show are cleared, so only draws caused by the grab are checked. The
// handler draws nothing, so the centre pixel shows the background, (45, 45, 48), laid down before
// the handlers run.
TEST_F(HistogramViewTest, ThePictureIsClearedBeforeTheHandlersDraw) {
    std::vector<std::pair<int, int>> sizes;
    dock.onDrawHistogram += [&sizes](app::IViewBase*, zorgx::Graphics* g, int w, int h) {
        ASSERT_NE(g, nullptr);
        sizes.emplace_back(w, h);
    };
    dock.resize(380, 900);
    dock.show();
    app_test::settle();
    QtPictureBox* box = dock.pictureBox();
    ASSERT_GT(box->width(), 0);
    sizes.clear();
    const QImage picture = box->grab().toImage();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(box->width(), box->height()));
    EXPECT_EQ(QColor(picture.pixel(box->width() / 2, box->height() / 2)), QColor(45, 45, 48));

    // A box without callback shows its background only.
    QtPictureBox plain(nullptr);
    plain.resize(20, 20);
    EXPECT_NO_THROW(plain.grab());
}

TEST_F(HistogramViewTest, AFailingDrawHandlerCostsALogLineNotTheProgram) {
    // A null handler is added. Painting through grab must still finish without throwing.
    dock.onDrawHistogram += nullptr;
    dock.resize(380, 700);
    dock.show();
    app_test::settle();
    EXPECT_NO_THROW(dock.pictureBox()->grab());
}

// Collapsing Settings hands exactly the grid's height to the picture frame, and reopening gives it
// back.
TEST_F(HistogramViewTest, ThePictureTakesTheHeightTheSettingsLeave) {
    dock.resize(380, 1000);
    dock.show();
    app_test::settle();
    const int open = dock.pictureFrame()->height();
    QtAccordionPage* settings = dock.accordion()->pages()[0];
    emit settings->button()->pressed(); // collapse by the header
    EXPECT_FALSE(settings->isExpanded());
    const int collapsed = dock.pictureFrame()->height();
    EXPECT_EQ(collapsed - open, dock.settingsGrid()->height());
    emit settings->button()->pressed();
    EXPECT_EQ(dock.pictureFrame()->height(), open);

    // A dock 200 pixels high leaves the frame at 192.
    dock.resize(380, 200);
    app_test::settle();
    EXPECT_EQ(dock.pictureFrame()->height(), 192) << "never lower";
}

// The picture's height follows the Settings grid's final height whatever the text size: a
// larger font makes the grid taller after the dock first laid itself out.
TEST_F(HistogramViewTest, ThePictureFollowsTheGridAtEveryTextSize) {
    // Each font gets a fresh view rather than the fixture's dock, and SCOPED_TRACE names the font
    // of any failing check.
    const std::pair<const char*, int> fonts[] = {
        {"Liberation Sans", 9}, {"Liberation Mono", 12}, {"Open Sans", 14}};
    for (const auto& [family, points] : fonts) {
        SCOPED_TRACE(std::string(family) + " " + std::to_string(points));
        QtHistogramSettingsView view{nullptr};
        view.setFont(QFont(QString::fromLatin1(family), points));
        view.resize(380, 1000);
        view.show();
        app_test::settle();
        const int open = view.pictureFrame()->height();
        QtAccordionPage* settings = view.accordion()->pages()[0];
        emit settings->button()->pressed();
        ASSERT_FALSE(settings->isExpanded());
        EXPECT_EQ(view.pictureFrame()->height() - open, view.settingsGrid()->height());
        emit settings->button()->pressed();
        EXPECT_EQ(view.pictureFrame()->height(), open) << "the same height after re-opening";
    }
}

TEST_F(HistogramViewTest, RedrawAndClose) {
    dock.redraw(); // hidden: nothing to see, nothing fails
    app_test::settle();
    // The recorder is attached only after redraw. close then reports onClose exactly once.
    Recorder<> closed(dock.onClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.count(), 1u);
}

TEST_F(HistogramViewTest, Picture) {
    // Each bar is h × (0.2 + 0.6 × r / 10), where r = (i × 7) mod 11 lies in 0 to 10, so bars span
    // 20 to 80 percent of h. For example, i = 1 gives r = 7 and 0.62 × h, while i = 2 gives r = 3
    // and 0.38 × h. Each bar is w / 32 − 1 wide, leaving a one-pixel gap.
    dock.onDrawHistogram += [](app::IViewBase*, zorgx::Graphics* g, int w, int h) {
        // A few bars, as a controller draws them.
        g->setColor(zorgx::Color{160, 160, 160, 255});
        for (int i = 0; i < 32; ++i) {
            const float bar = static_cast<float>(h) * (0.2f + 0.6f * ((i * 7) % 11) / 10.0f);
            g->drawRectangle(static_cast<float>(i * w / 32), static_cast<float>(h) - bar,
                             static_cast<float>(w / 32 - 1), bar);
        }
    };
    dock.resize(380, 760);
    dock.show();
    app_test::settle();
    app_test::saveShot(dock, "histogram_dock.png");
}

} // namespace
