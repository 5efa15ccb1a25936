// The window as a user sees it: two live views fed from frames in memory, written to
// <build>/test-output/main_window.png for review.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QImage>

#include "app/qt/QtMainView.h"
#include "app_core/live_view.h"
#include "controllers/live_view_controller.h"
#include "helper/parameter_container.h"
#include "imagesource/image_descriptor.h"
#include "imagesource/video_format.h"
#include "mainwin_fixture.h"

namespace {

// A colour test card: gradients, a grid and a disc, blue-green-red-alpha pixels.
std::vector<std::uint8_t> testCard(int width, int height, int phase) {
    // Four bytes a pixel. The product is taken in size_t so a large width times height does not
    // overflow int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // `phase` shifts only the vertical grid lines. A pixel on any line becomes near-white,
            // overriding the colours below.
            const bool grid = (x + phase) % 64 == 0 || y % 64 == 0;
            const double dx = x - width / 2.0;
            const double dy = y - height / 2.0;
            // The disc's radius is a quarter of the height: 120 pixels for a 480-high card,
            // centred in the image.
            const bool disc = std::hypot(dx, dy) < height / 4.0;
            // Blue rises with y and red with x, in integer steps. For example, x = 320 of 640
            // gives red 255*320/640 = 127, and the values stay below 255 because x < width.
            p[0] = static_cast<std::uint8_t>(255 * y / height);
            p[1] = static_cast<std::uint8_t>(disc ? 220 : 80);
            p[2] = static_cast<std::uint8_t>(255 * x / width);
            p[3] = 255;
            if (grid) {
                p[0] = p[1] = p[2] = 240;
            }
        }
    }
    return pixels;
}

// Grey rings, one byte a pixel.
std::vector<std::uint8_t> rings(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The sine keeps the value between 1 and 255. One ring repeats every 2π·9, about 56.5
            // pixels, of distance from the centre.
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(
                128 + 127 * std::sin(std::hypot(x - width / 2.0, y - height / 2.0) / 9.0));
        }
    }
    return pixels;
}

TEST(Screenshot, MainWindowWithTwoLiveViews) {
    app::QtMainView window(40, 40, 1280, 800);
    window.setTitle(L"Caliqo");
    window.show();
    // Waits up to 5000 ms for the window to be shown before views are added.
    ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isVisible(); }, 5000));
    window.showPropertyView();

    struct Feed {
        std::shared_ptr<app::ILiveView> view;
        std::shared_ptr<app::LiveViewController> controller;
        zor_imagesource::video_format format;
        std::vector<std::uint8_t> pixels;
        zor_imagesource::image_descriptor frame;
    };
    // As the main view controller does: the selected view draws the thicker, blue border.
    app::ILiveView* selected = nullptr;
    // Deselects the previous view and selects the sender. If the sender is not a live view,
    // dynamic_cast gives null and no view stays selected.
    window.onSelectedLiveViewChanged += [&](app::IViewBase* sender) {
        if (selected) {
            selected->setSelected(false);
        }
        selected = dynamic_cast<app::ILiveView*>(sender);
        if (selected) {
            selected->setSelected(true);
        }
    };
    // Sized once and never resized, so each `frame` can point into its own `pixels` for the rest
    // of the test.
    std::vector<Feed> feeds(2);
    // The fields are width, height, bytes per pixel, type and name. The stride derived below is
    // 640*4 = 2560 here and 512*1 = 512 for the mono feed.
    feeds[0].format = {640, 480, 4, zor_imagesource::image_type::RGB32, "RGB32 (640x480)"};
    feeds[0].pixels = testCard(640, 480, 0);
    feeds[1].format = {512, 384, 1, zor_imagesource::image_type::MONO8, "MONO8 (512x384)"};
    feeds[1].pixels = rings(512, 384);
    const wchar_t* names[] = {L"Cam A", L"Cam B"};
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        Feed& f = feeds[i];
        f.view = window.create_live_view(names[i]);
        f.view->deviceID = {names[i], L"0815"};
        f.controller = std::make_shared<app::LiveViewController>(f.view);
        // Both controllers are told that two cameras are shown.
        f.controller->setNumCameras(2);
        f.controller->setImageSize(static_cast<int>(f.format.width),
                                   static_cast<int>(f.format.height));
        f.controller->setZoom(0.75f);
        window.addLiveView(f.view);
        // The frame borrows the feed's pixel buffer; its stride is width times bytes per pixel.
        f.frame = {f.format.type,   f.format.width,
                   f.format.height, f.format.width * f.format.bytes_per_pixel,
                   false,           f.pixels.data()};
    }
    // Describes the second camera, with the point at the centre of its 512x384 image.
    app::MainViewDeviceInfo info;
    info.deviceName = L"Cam B (0815)";
    info.videoFormat = L"MONO8 (512x384)";
    info.measuredFramerate = 29.97f;
    info.framerate = 30.0f;
    info.x = 256;
    info.y = 192;
    info.r = info.g = info.b = 200;
    window.updateDeviceInfo(info);
    helper::ParameterContainer status;
    status.addStringParameter(L"Zoom", L"75 %");
    status.addIntParameter(L"Angle", 0, 360, 0);
    window.updateStatusInfo(status);

    // Frames arrive as from a camera while the window's tick repaints the views; the message
    // is posted late enough to be fully visible in the picture.
    for (int i = 0; i < 40; ++i) {
        // Forty rounds of about 20 ms each. Posting at round 30 leaves roughly 200 ms of repaints
        // before the picture is taken.
        if (i == 30) {
            feeds[1].controller->addMessage(L"Image saved:\nsequence_0001.png");
        }
        for (Feed& f : feeds) {
            f.controller->updateImage(f.frame, f.format, false);
        }
        app_test::processEventsFor(20);
    }

    app_test::saveShot(window, "main_window.png");
    // A second grab, separate from the saved file, is used for the pixel checks.
    const QImage shot = window.grab().toImage();

    // Each view shows its image in its centre, not the empty background.
    for (const Feed& f : feeds) {
        auto* widget = dynamic_cast<QWidget*>(f.view.get());
        const QPoint centre = widget->mapTo(&window, widget->rect().center());
        // Compares only the RGB bits, masking off alpha, against the views' background colour 37,
        // 37, 38.
        EXPECT_NE(shot.pixel(centre) & 0xffffff, qRgb(37, 37, 38) & 0xffffff);
    }
    // Releases every controller while the window and its views still exist.
    for (Feed& f : feeds) {
        f.controller.reset();
    }
}

} // namespace
