// The frameless window's title bar: its layout, the quick-access sides, dragging and the
// double-click toggle.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QMainWindow>
#include <QMouseEvent>
#include <QToolButton>

#include "app/qt/QTitleBar.h"
#include "mainwin_fixture.h"

namespace {

using Align = app::QtView::QTitleBar::Align;

// A bare button with a chosen popup mode; the title bar applies its own style on adding.
QToolButton* quick(const QString& name,
                   QToolButton::ToolButtonPopupMode mode = QToolButton::DelayedPopup) {
    auto* b = new QToolButton();
    b->setObjectName(name);
    b->setPopupMode(mode);
    return b;
}

// Names each layout entry by the widget it holds. An unknown widget at index 0 is taken to be the
// icon, and any other one is named by its object name.
QStringList order(app::QtView::QTitleBar& bar) {
    QStringList list;
    QHBoxLayout* layout = bar.barLayout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (w == bar.titleLabel()) {
            list << "title";
        } else if (w == bar.minimizeButton()) {
            list << "min";
        } else if (w == bar.maximizeButton()) {
            list << "max";
        } else if (w == bar.closeButton()) {
            list << "close";
        } else if (i == 0) {
            list << "icon";
        } else {
            list << w->objectName();
        }
    }
    return list;
}

// Builds a mouse event with the local position and its global equivalent mapped from the target.
// sendEvent delivers it before returning.
void send(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class TitleBar : public ::testing::Test {
protected:
    // Frameless, with the bar as the menu widget and a width of 1000. That width puts the right
    // resize margin at x 995 to 999 in the cases below.
    void SetUp() override {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        bar = new app::QtView::QTitleBar(&window);
        window.setMenuWidget(bar);
        window.setGeometry(100, 100, 1000, 400);
    }
    QMainWindow window;
    app::QtView::QTitleBar* bar = nullptr;
};

// Constructing without a window must throw invalid_argument with this message; reaching FAIL means
// nothing was thrown.
TEST_F(TitleBar, NullWindowIsRefused) {
    try {
        app::QtView::QTitleBar none(nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Parent must be a QCustomWindow object (cannot be null).");
    }
}

TEST_F(TitleBar, QuickAccessButtonsLandOnTheirSides) {
    bar->addQuickAccessButton(quick("L1"), Align::Left);
    bar->addQuickAccessButton(quick("L2"), Align::Left);
    bar->addQuickAccessButton(quick("R3"), Align::Right);
    bar->addQuickAccessButton(quick("L4"), Align::Left);
    bar->addQuickAccessButton(quick("L5"), Align::Left);

    // As expected here, L1 and L2 keep their order, L5 comes before L4, and the right-aligned R3
    // sits between the title and the window buttons.
    EXPECT_EQ(order(*bar),
              (QStringList{"icon", "L1", "L2", "L5", "L4", "title", "R3", "min", "max", "close"}));
    // The bar's height is fixed at 35: the same as its minimum and maximum.
    EXPECT_EQ(bar->height(), 35);
    EXPECT_EQ(bar->minimumHeight(), 35);
    EXPECT_EQ(bar->maximumHeight(), 35);
}

// Only an instant-popup button gets the 8 px right padding and a 32 px minimum width; a plain one
// gets 24 px and no padding.
TEST_F(TitleBar, InstantPopupButtonsGetRoomForTheArrow) {
    QToolButton* list = quick("Language", QToolButton::InstantPopup);
    QToolButton* plain = quick("Snap");
    bar->addQuickAccessButton(list, Align::Left);
    bar->addQuickAccessButton(plain, Align::Left);
    EXPECT_TRUE(list->styleSheet().contains("padding-right: 8px"));
    EXPECT_TRUE(list->styleSheet().contains("min-width: 32px"));
    EXPECT_FALSE(plain->styleSheet().contains("padding-right"));
    EXPECT_TRUE(plain->styleSheet().contains("min-width: 24px"));
}

TEST_F(TitleBar, LabelFollowsTheWindowTitle) {
    // Before a title is set, the label shows "QCustomWindow"; after that it follows
    // setWindowTitle.
    EXPECT_EQ(bar->titleLabel()->text(), "QCustomWindow");
    window.setWindowTitle("Caliqo");
    EXPECT_EQ(bar->titleLabel()->text(), "Caliqo");
}

TEST_F(TitleBar, DraggingMovesTheWindowExceptFromTheResizeMargin) {
    window.show();
    ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isVisible(); }, 5000));
    struct Case {
        int x, y;
        bool moves;
    };
    // The outer 5 pixels at the left, top and right belong to the window's edge resizing.
    for (const Case c : {Case{3, 10, false}, Case{6, 6, true}, Case{10, 5, false},
                         Case{994, 10, true}, Case{995, 10, false}}) {
        // Each case starts from the same position, with events processed so that `before` is
        // current.
        window.move(100, 100);
        app_test::processEventsFor(0);
        const QPoint before = window.pos();
        send(bar, QEvent::MouseButtonPress, {c.x, c.y}, Qt::LeftButton, Qt::LeftButton);
        // The drag covers 30 by 20 pixels with the left button held; the check looks only at
        // whether the position changed.
        send(bar, QEvent::MouseMove, {c.x + 30, c.y + 20}, Qt::NoButton, Qt::LeftButton);
        send(bar, QEvent::MouseButtonRelease, {c.x + 30, c.y + 20}, Qt::LeftButton, Qt::NoButton);
        app_test::processEventsFor(0);
        EXPECT_EQ(window.pos() != before, c.moves) << "press at " << c.x << "," << c.y;
    }
}

TEST_F(TitleBar, NoDragWhileMaximisedAndNotOnTheMoveAfterADoubleClick) {
    window.show();
    window.showMaximized();
    ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isMaximized(); }, 5000));
    const QPoint maximised = window.pos();
    // A press and a move while maximised must leave the window where it is.
    send(bar, QEvent::MouseButtonPress, {50, 10}, Qt::LeftButton, Qt::LeftButton);
    send(bar, QEvent::MouseMove, {150, 40}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window.pos(), maximised);

    // The second click of a double-click restores the window; the next move must not drag it.
    send(bar, QEvent::MouseButtonDblClick, {50, 10}, Qt::LeftButton, Qt::LeftButton);
    // The double-click toggles the window back from maximised. The extra 50 ms lets the restored
    // geometry settle before `restored` is read.
    ASSERT_TRUE(app_test::processEventsUntil([&] { return !window.isMaximized(); }, 5000));
    app_test::processEventsFor(50);
    const QPoint restored = window.pos();
    // The first move after the double-click is not treated as a drag. The next one, with the
    // button still held, moves the window.
    send(bar, QEvent::MouseMove, {90, 30}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window.pos(), restored);
    send(bar, QEvent::MouseMove, {120, 50}, Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(window.pos(), restored);
}

} // namespace
