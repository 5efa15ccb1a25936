// The toolkit runtime: messages made from a scripted input context, update by update.
#include <thread>

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "log_capture.h"
#include "zorgx/gui/panel.h"

namespace {

using Lines = std::vector<std::string>;
using zorgx::Control;
using zorgx_test::EventLog;

// Before each test there are two 100x100 controls, a at (10,10) and b at (200,10), each watched in
// the log under its own name. One update is run with the mouse at the origin and the log is then
// emptied, so tests start with neither control hovered.
class RuntimeTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        start();
        a = Control::create_new<Control>(ui, 10, 10, 100, 100, L"", nullptr);
        b = Control::create_new<Control>(ui, 200, 10, 100, 100, L"", nullptr);
        log.watch(a, "a");
        log.watch(b, "b");
        // (0,0) is outside a (10 to 110) and b (200 to 300), so the hover starts on the root.
        move(0, 0);
        frame();
        log.take();
    }
    std::shared_ptr<Control> a, b;
    EventLog log;
};

// Within one update the order is: a move to the control now under the mouse, then leave for the
// old hover, then enter for the new one. (400,300) is outside both controls, so the hover falls
// back to the root, which is not watched.
TEST_F(RuntimeTest, MovingFromOneControlToAnotherSendsMoveThenLeaveThenEnter) {
    move(50, 50);
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:move", "a:enter"}));
    EXPECT_TRUE(a->mouse_over());
    move(250, 50);
    frame();
    EXPECT_EQ(log.take(), (Lines{"b:move", "a:leave", "b:enter"}));
    frame(); // no movement, no message
    EXPECT_TRUE(log.take().empty());
    move(400, 300);
    frame();
    EXPECT_EQ(log.take(), (Lines{"b:leave"}));
    EXPECT_EQ(ui.get_hover_ctrl(), root());
}

TEST_F(RuntimeTest, PressAndReleaseOverOneControlFocusesThenClicks) {
    move(50, 50);
    frame();
    log.take();
    // The press focuses a before it sends a down; the release over the same control sends up and
    // then click.
    press();
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:focus", "a:down"}));
    EXPECT_EQ(ui.get_focus_ctrl(), a);
    release();
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:up", "a:click"}));
}

// With this context, a press and a release between the same two updates produce no message and do
// not move the focus to a.
TEST_F(RuntimeTest, PressAndReleaseWithinOneUpdateSendNothing) {
    move(50, 50);
    frame();
    log.take();
    press();
    release();
    frame();
    EXPECT_TRUE(log.take().empty());
    EXPECT_NE(ui.get_focus_ctrl(), a);
}

TEST_F(RuntimeTest, ReleaseOverAnotherControlIsNoClick) {
    move(50, 50);
    frame();
    press();
    frame();
    log.take();
    move(250, 50);
    frame();
    // The pressed control follows the mouse; the control under it gets its own move.
    EXPECT_EQ(log.take(), (Lines{"a:move", "a:leave", "b:enter", "b:move", "a:leave", "b:enter"}));
    // While the button is held, a keeps receiving moves but no longer counts as under the mouse.
    EXPECT_FALSE(a->mouse_over());
    release();
    frame();
    // The release over b brings no up or click to either control.
    EXPECT_EQ(log.take(), (Lines{"a:leave", "b:enter"}));
}

// Once a is pressed and the mouse has left it, each update with movement sends exactly one move,
// and it goes to a.
TEST_F(RuntimeTest, DraggingOutKeepsSendingMovesToThePressedControl) {
    move(50, 50);
    frame();
    press();
    frame();
    move(450, 300); // over the root only
    frame();
    log.take();
    for (int i = 1; i <= 3; ++i) {
        move(450 + i, 300);
        frame();
        EXPECT_EQ(log.take(), (Lines{"a:move"}));
        EXPECT_FALSE(a->mouse_over());
    }
}

TEST_F(RuntimeTest, PressOverNothingKeepsTheFocus) {
    a->set_focus(true);
    log.take();
    // A modal panel that covers only part of the surface: a press beside it hits nothing.
    auto modal = Control::create_new<Control>(ui, 400, 300, 50, 50, L"", nullptr);
    // Pushing a 50x50 control at (400,300) onto the modal stack limits picking to it. It is taken
    // off at the end.
    ui.modal_stack().push_back(modal);
    move(50, 50);
    frame();
    press();
    frame();
    release();
    frame();
    EXPECT_EQ(ui.get_focus_ctrl(), a);
    EXPECT_TRUE(log.take().empty()) << "controls outside the modal window get no mouse message";
    ui.remove_modal(modal.get());
}

// Sees every message handed to it, whoever the target is; eats wheel-down messages aimed at it.
struct Spy : Control {
    using Control::Control;
    // Records each message type in arrival order. It marks only WheelDown messages aimed at itself
    // as handled, then always passes the message on to Control.
    void send_message(zorgx::Message& m) override {
        seen.push_back(m.type);
        if (m.target.get() == this && m.is(zorgx::MessageType::WheelDown)) {
            m.handled = true;
        }
        Control::send_message(m);
    }
    std::vector<int> seen;
};

TEST_F(RuntimeTest, WheelGoesToTheHoveredControlThenToTheFocusControl) {
    // focus sits at (400,300), away from a. eater covers 10 to 60 across and 200 to 250 down,
    // below a.
    auto focus = Control::create_new<Spy>(ui, 400, 300, 50, 50, L"", nullptr);
    auto eater = Control::create_new<Spy>(ui, 10, 200, 50, 50, L"", nullptr);
    focus->set_focus(true);
    move(50, 50);
    frame();
    log.take();
    focus->seen.clear();
    wheel(0.5f); // truncated to 0: nothing
    frame();
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(focus->seen.empty());
    wheel(1.0f);
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:wheel"}));
    EXPECT_EQ(focus->seen, (std::vector<int>{10})) << "passed on, still aimed at a";

    // Handled by the control under the mouse: the focus control does not see it.
    move(20, 220);
    frame();
    focus->seen.clear();
    wheel(-2.5f);
    frame();
    EXPECT_EQ(eater->seen.back(), 11);
    EXPECT_TRUE(focus->seen.empty());

    // Over the focus control itself it is sent once.
    move(420, 320);
    frame();
    focus->seen.clear();
    // (420,320) lies inside focus's square from 400 to 450, so it is both hovered and focused.
    wheel(3.0f);
    frame();
    EXPECT_EQ(focus->seen, (std::vector<int>{10}));
}

// A key held across two updates gives a single keydown. Its release gives keyup and then keyhit.
TEST_F(RuntimeTest, KeysGoToTheVisibleFocusControl) {
    a->set_focus(true);
    log.take();
    key_down(zorgx::KEY_A);
    frame();
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:keydown"})) << "one key down for a held key";
    key_up(zorgx::KEY_A);
    frame();
    EXPECT_EQ(log.take(), (Lines{"a:keyup", "a:keyhit"}));

    // Without a visible focus control nothing is sent and the key states stay as they were.
    key_down(zorgx::KEY_B);
    frame();
    log.take();
    // Hiding a leaves no visible focus control for the release of KEY_B.
    a->set_visible(false);
    key_up(zorgx::KEY_B);
    frame();
    EXPECT_TRUE(log.take().empty());
    b->set_focus(true);
    log.take();
    frame();
    // The late release reaches b as a keyup with no keyhit after it.
    EXPECT_EQ(log.take(), (Lines{"b:keyup"})) << "the release seen late, by the new focus";
}

TEST_F(RuntimeTest, MouseDisabledPicksAtTheOrigin) {
    // A modal control over the origin (picks from the modal top start at offset 0).
    auto corner = Control::create_new<Control>(ui, -5, -5, 10, 10, L"", nullptr);
    ui.modal_stack().push_back(corner);
    EventLog corner_log;
    corner_log.watch(corner, "c");
    // Every field starts non-zero, so the zero checks below prove the handler overwrote them.
    zorgx::MouseState seen{7, 7, 0.0f, 1, 1, 1};
    corner->mouse_down +=
        [&](std::shared_ptr<Control>, const zorgx::mouse_event_args& e) { seen = e.mouse; };
    ui.set_mouse_enabled(false);
    move(50, 50);
    // The mouse is at (50,50), but with the mouse disabled the press is picked at the origin and
    // reported with x, y and left all 0.
    press();
    frame();
    EXPECT_EQ(corner_log.take(), (Lines{"c:focus", "c:down"}));
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.left, 0);
    EXPECT_TRUE(log.take().empty());
    release();
    frame();
    EXPECT_EQ(corner_log.take(), (Lines{"c:up", "c:click"}));
    ui.remove_modal(corner.get());
}

TEST_F(RuntimeTest, QueuedMessagesRunOnTheNextUpdateAndTheRootGetsItsOwnOnce) {
    int calls = 0;
    std::thread producer([&] {
        zorgx::Message m(zorgx::MessageType::Invoke, a);
        m.callback = [&] { ++calls; };
        ui.queue_message(std::move(m));
    });
    // Joining makes sure the message is queued before the checks. Queuing alone runs nothing; the
    // next update does.
    producer.join();
    EXPECT_EQ(calls, 0);
    frame();
    EXPECT_EQ(calls, 1);

    int root_calls = 0;
    zorgx::Message m(zorgx::MessageType::Invoke, root());
    m.callback = [&] { ++root_calls; };
    ui.queue_message(std::move(m));
    // A message aimed at the root runs on one update and is not repeated on the next.
    frame();
    EXPECT_EQ(root_calls, 1);
    frame();
    EXPECT_EQ(root_calls, 1);
}

TEST_F(RuntimeTest, MessagesQueuedByAHandlerWaitForTheNextUpdate) {
    int second = 0;
    zorgx::Message m(zorgx::MessageType::Invoke, a);
    m.callback = [&] {
        zorgx::Message next(zorgx::MessageType::Invoke, a);
        next.callback = [&] { ++second; };
        ui.queue_message(std::move(next));
    };
    ui.queue_message(std::move(m));
    // The message queued inside the callback is not run in the same update; it waits for the
    // following one.
    frame();
    EXPECT_EQ(second, 0);
    frame();
    EXPECT_EQ(second, 1);
}

TEST_F(RuntimeTest, DisposeControlForgetsHoverAndFocus) {
    move(50, 50);
    frame();
    a->set_focus(true);
    ASSERT_EQ(ui.get_hover_ctrl(), a);
    a->dispose();
    // Disposing the hovered and focused control clears both references and detaches it from its
    // parent.
    EXPECT_EQ(ui.get_hover_ctrl(), nullptr);
    EXPECT_EQ(ui.get_focus_ctrl(), nullptr);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(RuntimeTest, DeinitializeTwiceAndColoursAfterwards) {
    std::weak_ptr<Control> weak = a;
    // Dropping the test's own pointer leaves the tree as the only owner of a, so the weak pointer
    // tests what deinitialize frees.
    a.reset();
    ui.deinitialize();
    EXPECT_TRUE(weak.expired()) << "the tree is taken apart";
    EXPECT_EQ(root(), nullptr);
    // A second deinitialize is expected to do nothing harmful, and colours can still be read
    // afterwards.
    ui.deinitialize();
    EXPECT_EQ(ui.get_color("selected"), (zorgx::Color{0x00, 0x7a, 0xcc, 255}));
    b.reset();
}

TEST_F(RuntimeTest, RenderDrawsTheTreeAndClearsTheRedrawFlag) {
    // The flag starts set and a render clears it. An update with no input leaves it clear, while
    // one with a move makes frame() return true.
    EXPECT_TRUE(ui.redraw());
    ui.render(g);
    EXPECT_FALSE(ui.redraw());
    frame();
    EXPECT_FALSE(ui.redraw()) << "no input, no message";
    move(60, 60);
    EXPECT_TRUE(frame());
}

} // namespace

namespace {

// The toolkit's images go through the one still-image decoder: a damaged cursor file (a JPEG cut
// after 7 bytes, which once made decoding loop forever) is a clear error, not a hang or a crash.
class DamagedCursorTest : public zorgx_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The bytes of a truncated JPEG are written under the name cursor.png in the test's
        // resource folder. start() is not called, so initialize runs only inside the test.
        std::filesystem::copy_file(std::filesystem::path(CALIQO_SOURCE_DIR) / "fuzz" / "crashes" /
                                       "still_image" / "img_jpeg_truncated_7B.jpg",
                                   resources.path() / "cursor.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(DamagedCursorTest, InitializeReportsTheFile) {
    LogCapture log;
    try {
        // Reaching the next line means initialize returned normally, which fails the test. The
        // thrown error must name the file, an error line must be logged, and no root may be left.
        ui.initialize(g);
        FAIL() << "a cursor that cannot be decoded must be reported";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cursor.png"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(log.contains("error|")) << "the decoder's reason is logged";
    EXPECT_EQ(root(), nullptr);
}

} // namespace
