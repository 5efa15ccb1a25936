// The Qt graphics context: Qt keys to key codes, key, mouse and wheel state, the widget size in
// device pixels, resizes, and the off-screen forms and their failures.

#include "app/qt/QtGraphicsContext.h"

#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "recording_driver.h"

namespace {

using app::QtView::convertKey;
using app::QtView::QtGraphicsContext;

TEST(QtKeyMap, ConvertsQtKeysToKeyCodes) {
    const struct {
        Qt::Key key;
        // Several Qt keys are expected to share one code: Key_QuoteLeft, Key_Asterisk and Key_Meta
        // all give 240, and Key_unknown gives 0.
        int code;
    } cases[] = {
        {Qt::Key_Return, zorgx::KEY_ENTER},
        {Qt::Key_Enter, 28},
        {Qt::Key_Shift, zorgx::KEY_LEFTSHIFT},
        {Qt::Key_Igrave, zorgx::KEY_GRAVE},
        {Qt::Key_QuoteLeft, 240},
        {Qt::Key_Asterisk, 240},
        {Qt::Key_multiply, 55},
        {Qt::Key_unknown, 0},
        {Qt::Key_Escape, 1},
        {Qt::Key_0, 11},
        {Qt::Key_A, 30},
        {Qt::Key_Period, zorgx::KEY_DOT},
        {Qt::Key_F12, 88},
        {Qt::Key_AltGr, 100},
        {Qt::Key_Delete, zorgx::KEY_DELETE_},
        {Qt::Key_Pause, 119},
        {Qt::Key_F24, 194},
        {Qt::Key_Meta, 240},
    };
    for (const auto& c : cases) {
        // The Qt key is printed in hex on failure, so the failing row can be found.
        EXPECT_EQ(convertKey(c.key), c.code) << std::hex << c.key;
    }
    // Pins the map at 98 entries, so adding or removing a mapping fails here until this count
    // changes with it.
    EXPECT_EQ(QtGraphicsContext::QtKeyMap.size(), 98u);
    // Walks the map's values directly rather than calling convertKey, so every mapped key is
    // covered, not only the rows above.
    for (const auto& [qtKey, code] : QtGraphicsContext::QtKeyMap) {
        EXPECT_NE(code, zorgx::KEY_RIGHTSHIFT) << "conversion never yields right shift";
    }
}

TEST(QtGraphicsContext, KeyStateAndHits) {
    QWidget widget;
    QtGraphicsContext context(&widget);
    // keyDown clamps its argument to the table range 0 to 511. So 600 reads entry 511 and -5 reads
    // entry 0, which is why those two entries are pressed first.
    context.onKeyPress(511);
    EXPECT_TRUE(context.keyDown(600)) << "codes above 510 read entry 511";
    EXPECT_TRUE(context.keyDown(511));
    context.onKeyPress(0);
    EXPECT_TRUE(context.keyDown(-5)) << "codes below 1 read entry 0";
    // Only entries 0 and 511 were pressed, so code 1 still reads as up.
    EXPECT_FALSE(context.keyDown(1));

    // Three full press and release pairs count as three hits on the converted key.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        context.onKeyPress(&press);
        context.onKeyReleased(&release);
    }
    EXPECT_EQ(context.keyHit(zorgx::KEY_A), 3);
    QKeyEvent hold(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    context.onKeyPress(&hold);
    // The frame end clears hit counts but not the down state: a fresh press followed by
    // update_events gives zero hits while the key still reads down.
    context.update_events();
    EXPECT_EQ(context.keyHit(zorgx::KEY_A), 0);
    EXPECT_TRUE(context.keyDown(zorgx::KEY_A)) << "a held key stays held over a frame end";

    // Unmapped keys and codes outside the table change nothing.
    QKeyEvent unmapped(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::NoModifier);
    context.onKeyReleased(&unmapped);
    context.onKeyPress(100000);
    context.onKeyReleased(-3);
    // Only the no-key code's hit count is read, and none of the calls above raise it.
    EXPECT_EQ(context.keyHit(zorgx::no_key_code), 0);
}

TEST(QtGraphicsContext, MouseButtonsAndWheel) {
    QWidget widget;
    QtGraphicsContext context(&widget);
    // A new context starts at position 0 with no wheel, and each button at 1, which reads as
    // released; a press sets the button to 0.
    auto m = context.get_mouse_state();
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.wheel, 0.0f);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.right, 1);
    EXPECT_EQ(m.middle, 1);

    QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    context.onMousePress(&left);
    m = context.get_mouse_state();
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.right, 1);
    EXPECT_EQ(m.middle, 1);
    context.onMouseReleased(&left);
    EXPECT_EQ(context.get_mouse_state().left, 1);

    QMouseEvent side(QEvent::MouseButtonPress, QPointF(1, 1), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    context.onMousePress(&side);
    EXPECT_EQ(context.get_mouse_state().right, 0) << "other buttons count as right";

    context.onMouseMove(12, 34);
    // The wheel value is the raw vertical angle delta, so -120 is stored as -120 rather than as a
    // count of steps.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(0, 0), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    context.onMouseScroll(&wheel);
    m = context.get_mouse_state();
    EXPECT_EQ(m.x, 12);
    EXPECT_EQ(m.y, 34);
    EXPECT_EQ(m.wheel, -120.0f);
    // update_events resets the wheel delta to 0 for the next frame.
    context.update_events();
    EXPECT_EQ(context.get_mouse_state().wheel, 0.0f);
}

// Each press, release and move is kept for the toolkit's next update with the state it left,
// until the update takes them or the frame ends; a context over memory records none.
TEST(QtGraphicsContext, MouseEventsWaitForTheNextUpdateInTheirOrder) {
    QWidget widget;
    QtGraphicsContext context(&widget);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Trace: the move gives (10,20,1) and the press gives (10,20,0). The two moves while held
    // appear as a single entry at the later spot, (50,60,0), and the release gives (50,60,1).
    context.onMouseMove(10, 20);
    context.onMousePress(&press);
    context.onMouseMove(30, 40);
    context.onMouseMove(50, 60);
    context.onMouseReleased(&release);
    // take_mouse_events hands over the queue and empties it, so a second call returns nothing.
    const auto events = context.take_mouse_events();
    std::vector<std::tuple<int, int, int>> seen; // x, y, left
    for (const auto& e : events) {
        seen.emplace_back(e.x, e.y, e.left);
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{
                        {10, 20, 1}, {10, 20, 0}, {50, 60, 0}, {50, 60, 1}}));
    EXPECT_TRUE(context.take_mouse_events().empty()) << "taken once";

    context.onMousePress(&press);
    context.update_events();
    EXPECT_TRUE(context.take_mouse_events().empty()) << "a frame's end drops what was not taken";
    EXPECT_EQ(context.get_mouse_state().left, 0) << "the mouse of now stays";

    std::vector<std::uint8_t> memory(16 * 16 * 4);
    // Memory form: 16 by 16 pixels at 4 bytes each, so the row stride is 16 × 4 = 64 bytes and the
    // buffer holds 1024 bytes.
    QtGraphicsContext offscreen(memory.data(), 16, 16, 64, zorgx::PixelFormat::RGB32, true);
    EXPECT_TRUE(offscreen.take_mouse_events().empty());
}

// A widget reporting a device pixel ratio of 1.5.
class HiDpiWidget : public QWidget {
protected:
    // Reports the scaled ratio as 1.5 times devicePixelRatioFScale(), so devicePixelRatioF() of
    // this widget reads 1.5; every other metric comes from QWidget.
    int metric(PaintDeviceMetric m) const override {
        if (m == PdmDevicePixelRatio) {
            return 2;
        }
        if (m == PdmDevicePixelRatioScaled) {
            return static_cast<int>(1.5 * devicePixelRatioFScale());
        }
        return QWidget::metric(m);
    }
};

TEST(QtGraphicsContext, WidgetSizeInDevicePixels) {
    HiDpiWidget widget;
    widget.resize(100, 40);
    QtGraphicsContext context(&widget);
    // highDpiScalingEnabled is a replaceable static function, so the current one is kept and put
    // back at the end. EXPECT failures do not leave the test early, so the restore still runs.
    const auto previous = QtGraphicsContext::highDpiScalingEnabled;
    QtGraphicsContext::highDpiScalingEnabled = [] { return true; };
    // With scaling on, the size is the logical size times the ratio: 100 × 1.5 = 150 and 40 × 1.5
    // = 60. With scaling off, the logical 100 × 40 is reported.
    EXPECT_EQ(context.width(), 150);
    EXPECT_EQ(context.height(), 60);
    QtGraphicsContext::highDpiScalingEnabled = [] { return false; };
    EXPECT_EQ(context.width(), 100);
    EXPECT_EQ(context.height(), 40);
    QtGraphicsContext::highDpiScalingEnabled = previous;
}

TEST(QtGraphicsContext, ResizeReachesTheGraphics) {
    QWidget widget;
    widget.resize(64, 32);
    auto context = std::make_shared<QtGraphicsContext>(&widget);
    auto driver = std::make_shared<zorgx_test::RecordingDriver>();
    zorgx::Graphics g(driver, context);
    // The starting width follows the same rule as width(): 64 times the widget's ratio when
    // scaling is on, else 64.
    EXPECT_EQ(g.width(), static_cast<int>(64 * (QtGraphicsContext::highDpiScalingEnabled()
                                                    ? widget.devicePixelRatioF()
                                                    : 1.0)));
    // The onResize values reach the Graphics as given, not multiplied by the ratio, and the
    // scissor is reset to cover the whole new area.
    context->onResize(300, 200);
    EXPECT_EQ(g.width(), 300);
    EXPECT_EQ(g.scissor(), (zorgx::Rect{0, 0, 300, 200}));
}

TEST(QtGraphicsContext, OffscreenFormsAndFailures) {
    // Two rows of 2 pixels at 4 bytes each make 16 bytes; the working contexts below use a stride
    // of 8 bytes per row, which fits.
    std::vector<std::uint8_t> memory(4 * 2 * 2);
    QPainter painter;
    try {
        // A 16-bit format is refused while the image is built, with the message checked below. The
        // constructor throws, so FAIL() is reached only if no exception comes.
        QtGraphicsContext bad(&painter, memory.data(), 2, 2, 4, zorgx::PixelFormat::MONO16, true);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "PixelFormatToQImageFormat: 16Bit formats not supported in QT < 5.13");
    }
    // The failed construction leaves the painter inactive.
    EXPECT_FALSE(painter.isActive());

    {
        QtGraphicsContext context(&painter, memory.data(), 2, 2, 8, zorgx::PixelFormat::RGB32,
                                  true);
        EXPECT_TRUE(painter.isActive());
        EXPECT_EQ(context.width(), 2);
        EXPECT_EQ(context.height(), 2);
        // end() stops the painter and drops the image. After that the size reads 0 and begin() on
        // another painter returns false.
        context.end();
        EXPECT_FALSE(painter.isActive());
        EXPECT_EQ(context.width(), 0) << "no image after end";
        QPainter other;
        EXPECT_FALSE(context.begin(&other)) << "nothing to begin on";
    }
    {
        QtGraphicsContext context(&painter, memory.data(), 2, 2, 8, zorgx::PixelFormat::RGB32,
                                  true);
    }
    EXPECT_FALSE(painter.isActive()) << "destruction ends painting";
}

} // namespace
