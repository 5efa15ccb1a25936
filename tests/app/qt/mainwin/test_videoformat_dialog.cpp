// The video format dialog: the cascade from pixel format to resolution to frame rates, each
// resolution applied to the source at once, and one onClose per dialog.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>

#include "app/qt/QtListRows.h"
#include "app/qt/QtVideoformatFramerateDialog.h"
#include "fake_threaded_source.h"
#include "mainwin_fixture.h"

namespace {

using test_fakes::make_format;
using zor_imagesource::image_type;

class VideoformatDialog : public ::testing::Test {
protected:
    // Also called again inside a test to start over with a fresh dialog, so `closes` is cleared
    // first. The source's log is cleared after its own setup calls, so it records only what the
    // dialog applies.
    void SetUp() override {
        closes.clear();
        source = std::make_shared<test_fakes::FakeThreadedSource>();
        source->device_name = L"Cam A";
        source->serial = "123";
        // Each pixel format's resolutions appear in the order listed here, for example MONO8 as
        // 1280x960 and then 640x480.
        source->formats = {
            make_format(image_type::RGB32, 640, 480), make_format(image_type::RGB32, 1920, 1080),
            make_format(image_type::MONO8, 1280, 960), make_format(image_type::MONO8, 640, 480)};
        source->rates = {15.0f, 30.0f};
        // The current format is MONO8 640x480. Filling keeps MONO8 but applies its first
        // resolution, 1280x960.
        source->set_videoformat("MONO8 (640x480)");
        source->set_framerate(30.0f);
        source->log.clear();
        dialog = std::make_unique<app::QtView::QtVideoformatFramerateDialog>(&parent);
        dialog->onClose += [this](app::IViewBase*, bool ok) { closes.push_back(ok); };
        dialog->show();
    }
    // "YUV422" is offered although the source has no format of that type.
    void fill() { dialog->updateData({L"RGB32", L"MONO8", L"YUV422"}, source); }

    QWidget parent;
    std::shared_ptr<test_fakes::FakeThreadedSource> source;
    std::unique_ptr<app::QtView::QtVideoformatFramerateDialog> dialog;
    std::vector<bool> closes;
};

TEST_F(VideoformatDialog, FillingSelectsTheCurrentFormatAndAppliesItsFirstResolution) {
    fill();
    // The title joins the device name and the serial: "Cam A(123)".
    EXPECT_EQ(dialog->windowTitle(), "Cam A(123)");
    EXPECT_EQ(dialog->pixelformat(), L"MONO8");
    EXPECT_EQ(dialog->resolutionRow()->entries(),
              (std::vector<std::wstring>{L"1280x960", L"640x480"}));
    EXPECT_EQ(dialog->resoltion(), L"1280x960");
    EXPECT_EQ(source->videoformat_current().name, "MONO8 (1280x960)");
    // Rates are listed with six decimals, and the source's current rate of 30 is the one chosen.
    EXPECT_EQ(dialog->framerateRow()->entries(),
              (std::vector<std::wstring>{L"15.000000", L"30.000000"}));
    EXPECT_FLOAT_EQ(dialog->framerate(), 30.0f);
}

TEST_F(VideoformatDialog, ChoosingAPixelFormatOrResolutionAppliesIt) {
    fill();
    // Changing the pixel format refills the resolutions and applies the first one at once.
    dialog->pixelformatRow()->setValue(L"RGB32");
    EXPECT_EQ(dialog->resolutionRow()->entries(),
              (std::vector<std::wstring>{L"640x480", L"1920x1080"}));
    EXPECT_EQ(source->videoformat_current().name, "RGB32 (640x480)")
        << "the first resolution, also when the previous one is listed again";

    dialog->resolutionRow()->setValue(L"1920x1080");
    EXPECT_EQ(source->videoformat_current().name, "RGB32 (1920x1080)");
    EXPECT_EQ(dialog->resoltion(), L"1920x1080");
}

TEST_F(VideoformatDialog, APixelFormatTheSourceLacksAppliesNothing) {
    fill();
    // The log is cleared so any format applied by the change below would show up.
    source->log.clear();
    dialog->pixelformatRow()->setValue(L"YUV422");
    EXPECT_TRUE(dialog->resolutionRow()->entries().empty());
    EXPECT_TRUE(source->log.empty());
    // A format without resolutions leaves the rate list from MONO8 in place.
    EXPECT_EQ(dialog->framerateRow()->entries().size(), 2u) << "the rates stay as they were";
}

TEST_F(VideoformatDialog, NoRatesMeansNoNumber) {
    // With no rates to choose from, asking for the frame rate throws.
    source->rates = {};
    fill();
    EXPECT_THROW(dialog->framerate(), std::invalid_argument);
}

TEST_F(VideoformatDialog, OkReportsTrueOnce) {
    fill();
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(closes, (std::vector<bool>{true}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(VideoformatDialog, CancelEscapeAndCloseReportFalseOnce) {
    // Cancel reports false even before the dialog was filled.
    dialog->buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(closes, (std::vector<bool>{false}));

    // Escape closes like Cancel: the controller is told, so the device is not left waiting.
    SetUp();
    // Escape must report false once and hide the dialog, as Cancel does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_EQ(closes, (std::vector<bool>{false}));
    EXPECT_FALSE(dialog->isVisible());

    SetUp();
    // Closing the window directly also reports false exactly once.
    dialog->close();
    EXPECT_EQ(closes, (std::vector<bool>{false}));
}

} // namespace
