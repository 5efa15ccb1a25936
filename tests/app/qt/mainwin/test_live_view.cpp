// The OpenGL live view: input in physical pixels, the paint with its border, the key events
// derived after each paint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <QMouseEvent>
#include <QWheelEvent>

#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtLiveView.h"
#include "mainwin_fixture.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/button.h"
#include "zorgx/gui/gui.h"

namespace {

// Each test gets a 320x240 view in a shown parent; SetUp waits for its first onDraw, since the
// view has its graphics and toolkit only after a paint, and reads scale only then.
class LiveView : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(320, 240);
        view = new app::QtLiveView(&parent);
        view->setGeometry(0, 0, 320, 240);
        view->onDraw += [this](app::IViewBase*, zorgx::Graphics&) { ++draws; };
        parent.show();
        ASSERT_TRUE(app_test::processEventsUntil([&] { return draws > 0; }, 5000))
            << "the view painted once it was shown";
        // The device pixel ratio, as the first test checks: 1 in a plain run, e.g. 1.5 under
        // scaling, which makes the view 480x360 physical pixels.
        scale = view->displayScale();
    }

    // One paint, now.
    void paint() {
        // The wait's result is ignored: a paint that never comes shows up as failed expectations
        // after it.
        const int before = draws;
        view->repaint();
        app_test::processEventsUntil([&] { return draws > before; }, 60000);
    }

    // Positions are given in logical pixels and sent synchronously, so the view's handlers have
    // run when this returns.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    QWidget parent;
    app::QtLiveView* view = nullptr;
    int draws = 0;
    float scale = 1.0f;
};

TEST_F(LiveView, ADrawingObjectAndToolkitOnceInitialised) {
    EXPECT_NE(view->graphics(), nullptr);
    EXPECT_NE(view->gui_instance(), nullptr);
    EXPECT_EQ(view->displayScale(), static_cast<float>(view->devicePixelRatioF()));
    // The scaled run (QT_SCALE_FACTOR) names the scale it must see.
    if (const char* expected = std::getenv("CALIQO_EXPECT_SCALE")) {
        EXPECT_FLOAT_EQ(scale, std::stof(expected));
    }
    EXPECT_FLOAT_EQ(view->displaySize().x, 320.0f * scale);
    EXPECT_FLOAT_EQ(view->displaySize().y, 240.0f * scale);
    // Two calls return the same object, so the context is kept, not made per call.
    EXPECT_EQ(view->graphicsContext().get(), view->graphicsContext().get());
}

TEST_F(LiveView, WithScalingOffPositionsAreLogicalPixels) {
    // With scaling switched off in the shared context the scale is 1 after the next paint and
    // positions come through as given; the switch is put back before the assertions, since a
    // failed ASSERT would end the test and leave it off for the later tests.
    mainwin_test::context()->highDpi = false;
    view->resize(300, 200);
    paint();
    EXPECT_EQ(view->displayScale(), 1.0f);
    EXPECT_FLOAT_EQ(view->displaySize().x, 300.0f);
    std::vector<zorgx::MouseState> clicks;
    view->onMouseClick += [&](app::IViewBase*, zorgx::MouseState m) { clicks.push_back(m); };
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mainwin_test::context()->highDpi = true;
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].x, 10);
}

// A view whose parent was never shown: calling onPaint directly draws nothing and leaves graphics
// and toolkit unmade.
TEST_F(LiveView, NoPaintBeforeInitialisation) {
    QWidget hidden;
    app::QtLiveView unshown(&hidden);
    int fired = 0;
    unshown.onDraw += [&](app::IViewBase*, zorgx::Graphics&) { ++fired; };
    unshown.onPaint();
    app_test::processEventsFor(30);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(unshown.graphics(), nullptr);
    EXPECT_EQ(unshown.gui_instance(), nullptr);
}

TEST_F(LiveView, PaintsItsBorderThickerWhenSelected) {
    // Border width in physical pixels rounded up: 1 at scale 1, 2 at 1.5; the selected border is
    // one wider.
    const int b = static_cast<int>(std::ceil(scale));
    // Each side's midpoint on the outer pixel, and the innermost border pixel on the left and
    // bottom, must have the border colour; the first pixel inside on the left and top and the
    // centre must show the clear colour. Alpha is masked off.
    auto check = [&](QRgb colour, int width) {
        const QImage frame = view->grabFramebuffer();
        const int w = frame.width();
        const int h = frame.height();
        const QRgb clear = qRgb(37, 37, 38);
        for (const QPoint p :
             {QPoint(0, h / 2), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1),
              QPoint(width - 1, h / 2), QPoint(w / 2, h - width)}) {
            EXPECT_EQ(frame.pixel(p) & 0xffffff, colour & 0xffffff) << p.x() << "," << p.y();
        }
        for (const QPoint p : {QPoint(width, h / 2), QPoint(w / 2, width), QPoint(w / 2, h / 2)}) {
            EXPECT_EQ(frame.pixel(p) & 0xffffff, clear & 0xffffff) << p.x() << "," << p.y();
        }
    };
    check(qRgb(0x3f, 0x3f, 0x46), b);
    view->setSelected(true);
    paint();
    check(qRgb(0x00, 0x7a, 0xcc), b + 1);
}

TEST_F(LiveView, ButtonsReportPhysicalPositionsAsClickAndUp) {
    std::vector<zorgx::MouseState> clicks, ups;
    int downs = 0;
    view->onMouseClick += [&](app::IViewBase*, zorgx::MouseState m) { clicks.push_back(m); };
    view->onMouseUp += [&](app::IViewBase*, zorgx::MouseState m) { ups.push_back(m); };
    view->onMouseDown += [&](app::IViewBase*, zorgx::MouseState) { ++downs; };
    app::QtLiveView* pressed = nullptr;
    view->press_callback = [&](app::QtLiveView* v) { pressed = v; };

    // A left press reports onMouseClick and press_callback, not onMouseDown; the release reports
    // onMouseUp. Positions come out physical: 10 and 20 become 15 and 30 at scale 1.5.
    mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton, Qt::NoButton);

    EXPECT_EQ(pressed, view);
    ASSERT_EQ(clicks.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(clicks[0].left, 0);
    EXPECT_EQ(clicks[0].right, 1);
    EXPECT_EQ(clicks[0].x, static_cast<int>(10 * scale));
    EXPECT_EQ(clicks[0].y, static_cast<int>(20 * scale));
    EXPECT_EQ(ups[0].left, 1);
}

// The view's toolkit takes a press and a release that both came between two paints as a click
// on the control they happened on; the press carries its own position, without a move before.
TEST_F(LiveView, APressAndReleaseBetweenTwoPaintsClickWhereTheyHappened) {
    zorgx::gui* ui = view->gui_instance();
    ASSERT_NE(ui, nullptr);
    // Running the toolkit's update inside each paint is what lets it see the queued press and
    // release at the next paint.
    view->onDraw += [ui](app::IViewBase*, zorgx::Graphics& g) { ui->update(g); };
    const auto physical = [&](int v) { return static_cast<int>(static_cast<float>(v) * scale); };
    // Logical 100,60 with size 80x40, made physical, so the logical press at 130,80 lands inside
    // (x 100..180, y 60..100).
    auto button = zorgx::Control::create_new<zorgx::Button>(
        *ui, physical(100), physical(60), physical(80), physical(40), L"OK", nullptr);
    int clicks = 0;
    button->click += [&](std::shared_ptr<zorgx::Control>, const zorgx::event_args&) { ++clicks; };
    paint();

    mouse(QEvent::MouseButtonPress, {130, 80}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {130, 80}, Qt::LeftButton, Qt::NoButton);
    paint();
    EXPECT_EQ(clicks, 1);
    button->dispose();
}

// Each step is the difference between one move and the one before, in physical pixels:
// (15,12)-(10,10) = (5,2), then (20,20)-(15,12) = (5,8). After the release the steps stop, though
// that move still counts, making three moves.
TEST_F(LiveView, RightDragReportsTheStepsUntilRelease) {
    std::vector<zorgx::Vec2<float>> steps;
    int moves = 0;
    view->onRightButtonDrag += [&](app::IViewBase*, zorgx::Vec2<float> d) { steps.push_back(d); };
    view->onMouseMove += [&](app::IViewBase*, zorgx::MouseState) { ++moves; };

    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, {15, 12}, Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, {20, 20}, Qt::RightButton, Qt::NoButton);
    mouse(QEvent::MouseMove, {30, 30}, Qt::NoButton, Qt::NoButton);

    ASSERT_EQ(steps.size(), 2u);
    EXPECT_FLOAT_EQ(steps[0].x, 5 * scale);
    EXPECT_FLOAT_EQ(steps[0].y, 2 * scale);
    EXPECT_FLOAT_EQ(steps[1].x, 5 * scale);
    EXPECT_FLOAT_EQ(steps[1].y, 8 * scale);
    EXPECT_EQ(moves, 3);

    // A drag that begins at the top-left pixel reports no first step.
    steps.clear();
    mouse(QEvent::MouseButtonPress, {0, 0}, Qt::RightButton, Qt::RightButton);
    // (4,4) gives no step; (6,4)-(4,4) gives 2 in x.
    mouse(QEvent::MouseMove, {4, 4}, Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseMove, {6, 4}, Qt::NoButton, Qt::RightButton);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FLOAT_EQ(steps[0].x, 2 * scale);
}

TEST_F(LiveView, WheelReportsTheCursorAndOnlyDownwardIsDown) {
    std::vector<zorgx::Vec2<float>> up, down;
    view->onWheelUp += [&](app::IViewBase*, zorgx::Vec2<float> p) { up.push_back(p); };
    view->onWheelDown += [&](app::IViewBase*, zorgx::Vec2<float> p) { down.push_back(p); };
    mouse(QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::NoButton);
    // Angles in eighths of a degree, as Qt gives them: 120 is one notch.
    auto wheel = [&](QPoint angle) {
        QWheelEvent event(QPointF(40, 30), view->mapToGlobal(QPoint(40, 30)), QPoint(), angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    wheel({0, 120});
    wheel({0, -240});
    // A horizontal turn has no negative y, so it counts as up: two ups, one down.
    wheel({120, 0}); // horizontal only
    ASSERT_EQ(up.size(), 2u);
    ASSERT_EQ(down.size(), 1u);
    // The position reported is the cursor's (40,30), made physical.
    EXPECT_FLOAT_EQ(down[0].x, 40 * scale);
    EXPECT_FLOAT_EQ(down[0].y, 30 * scale);
}

TEST_F(LiveView, ResizeReportsLogicalPixels) {
    std::vector<std::pair<int, int>> sizes;
    view->onResize += [&](app::IViewBase*, int w, int h) { sizes.emplace_back(w, h); };
    // onResize gives logical sizes at once; displaySize follows only after the next paint.
    view->resize(200, 100);
    app_test::processEventsFor(10);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(200, 100));
    paint();
    EXPECT_FLOAT_EQ(view->displaySize().x, 200 * scale);
}

TEST_F(LiveView, KeysBetweenPaintsBecomeHitsDownAndUp) {
    int downs = 0, ups = 0, hits = 0;
    view->onKeyDown += [&](app::IViewBase*, zorgx::IKeys*) { ++downs; };
    view->onKeyUp += [&](app::IViewBase*, zorgx::IKeys*) { ++ups; };
    view->onKeyHit += [&](app::IViewBase*, zorgx::IKeys* keys) {
        // The IKeys passed is the view's graphics context, where the presses below are queued.
        EXPECT_EQ(keys, view->graphicsContext().get());
        ++hits;
    };
    auto keys = view->graphicsContext();
    // The view's key code for A, the one the context's press and release take.
    const int a = app::QtView::convertKey(Qt::Key_A);

    // Pressed and released between two paints: one hit, no down and no up.
    keys->onKeyPress(a);
    keys->onKeyReleased(a);
    paint();
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ups, 0);

    // Held across paints: down once, then up and one hit.
    keys->onKeyPress(a);
    paint();
    paint();
    EXPECT_EQ(downs, 1);
    keys->onKeyReleased(a);
    paint();
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(hits, 2);
    paint();
    EXPECT_EQ(hits, 2) << "hits are counted once";
}

} // namespace
