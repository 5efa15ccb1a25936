// The main window: frame (edge zones, edge drag, tick, load and close), menu, live-view grid,
// docks, dialogs and status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QTitleBar.h"
#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMenuButton.h"
#include "app/qt/QtMessageBox.h"
#include "app/qt/QtPropertyView.h"
#include "app/qt/QtRibbon.h"
#include "app_core/live_view.h"
#include "helper/parameter_container.h"
#include "mainwin_fixture.h"
#include "native_window.h"
#include "zorgx/keys.h"

namespace {

using app::QtMainView;
using Edge = QtMainView::Edge;

// Counts the firings of an event without arguments.
struct Counter {
    // Counts firings and keeps each sender, in order, so tests can check who raised the event.
    int count = 0;
    std::vector<app::IViewBase*> senders;
    // The handler keeps a pointer to this Counter, so the Counter must stay alive while the event
    // can fire.
    auto handler() {
        return [this](app::IViewBase* sender) {
            ++count;
            senders.push_back(sender);
        };
    }
};

class MainWindow : public ::testing::Test {
protected:
    // Placed at 100,50, 1000x700, and not shown until a test calls showWindow.
    MainWindow() : window(100, 50, 1000, 700) {}
    // Shows the window and waits until its layout has settled.
    void showWindow() {
        window.show();
        ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isVisible(); }, 5000));
        // The visible flag comes before the layout has settled; 30 ms more of events lets it
        // settle.
        app_test::processEventsFor(30);
    }
    QtMainView window;
};

// --- Frame ---

TEST_F(MainWindow, EdgeZonesOfTheFrame) {
    // With a 5-pixel border the frame 100,50 100x100 covers x 100..199 and y 50..149; the cases
    // give the zone the method must find for points on, inside and outside that frame, e.g. 95 is
    // five left of it and counts as Left while 94 is None.
    window.setBorderWidth(5);
    const QRect frame(100, 50, 100, 100);
    struct Case {
        int x, y;
        Edge edge;
    };
    for (const Case c :
         {Case{95, 100, Edge::Left}, Case{94, 100, Edge::None}, Case{100, 50, Edge::TopLeft},
          Case{105, 50, Edge::Top}, Case{105, 55, Edge::Left}, Case{195, 55, Edge::Right},
          Case{200, 150, Edge::BottomRight}, Case{104, 150, Edge::BottomLeft},
          Case{201, 100, Edge::None}, Case{100, 45, Edge::None}, Case{150, 150, Edge::Bottom},
          Case{198, 52, Edge::TopRight}}) {
        // Starting from Left shows that a point outside every zone sets None rather than leaving
        // the value unchanged.
        Edge edge = Edge::Left;
        window.calculateCursorPosition({c.x, c.y}, frame, edge);
        EXPECT_EQ(edge, c.edge) << c.x << "," << c.y;
    }
}

TEST_F(MainWindow, DraggingTheLeftEdgeStopsAtTheMinimumWidth) {
    showWindow();
    window.setMinimumSize(400, 300);
    window.setGeometry(200, 100, 600, 500);
    app_test::processEventsFor(20);
    const QRect start = window.frameGeometry();
    // Events go straight into the window's event filter with global positions, as Qt would deliver
    // them while the frame is dragged.
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButton button,
                     Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(window.mapFromGlobal(global)), QPointF(global), button,
                          held, Qt::NoModifier);
        window.eventFilter(&window, &event);
    };
    const QPoint onLeft(start.left(), start.top() + 200);
    // A press on the left edge, 200 down, records Left as the edge being dragged.
    mouse(QEvent::MouseButtonPress, onLeft, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(window.pressEdge(), Edge::Left);
    mouse(QEvent::MouseMove, onLeft + QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
    // Moving 50 right moves only the left edge: the width drops from 600 to 550 and the right edge
    // stays.
    EXPECT_EQ(window.geometry().left(), start.left() + 50);
    EXPECT_EQ(window.geometry().right(), start.right());
    // Narrower than the minimum: the left edge stays where it is.
    mouse(QEvent::MouseMove, onLeft + QPoint(400, 0), Qt::NoButton, Qt::LeftButton);
    // 400 more would leave 200 wide, under the minimum 400, so the previous geometry is kept.
    EXPECT_EQ(window.geometry().left(), start.left() + 50);
    mouse(QEvent::MouseButtonRelease, onLeft + QPoint(400, 0), Qt::LeftButton, Qt::NoButton);
}

TEST_F(MainWindow, KeysFireOnceWithoutAutoRepeat) {
    std::vector<zorgx::Keys> pressed;
    std::vector<zorgx::Keys> released;
    window.onKeyPress += [&](app::IViewBase*, zorgx::Keys key) { pressed.push_back(key); };
    window.onKeyRelease += [&](app::IViewBase*, zorgx::Keys key) { released.push_back(key); };
    // repeat marks an auto-repeated event; the two repeated ones, a release and a press, must be
    // dropped, leaving one press and one release.
    auto key = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, QString("a"), repeat);
        QApplication::sendEvent(&window, &event);
    };
    key(QEvent::KeyPress, false);
    key(QEvent::KeyRelease, true);
    key(QEvent::KeyPress, true);
    key(QEvent::KeyRelease, false);
    // convertKey turns the Qt key into the program's key code that the events carry.
    const auto a = static_cast<zorgx::Keys>(app::QtView::convertKey(Qt::Key_A));
    EXPECT_EQ(pressed, (std::vector<zorgx::Keys>{a}));
    EXPECT_EQ(released, (std::vector<zorgx::Keys>{a}));
}

TEST_F(MainWindow, LoadFiresOnceAfterTheFirstShow) {
    Counter loads;
    window.onLoad += loads.handler();
    window.show();
    // Load is posted to the event loop, so it has not fired when show returns; hiding and showing
    // again later does not fire it.
    EXPECT_EQ(loads.count, 0) << "on the next event-loop turn, not inside show";
    ASSERT_TRUE(app_test::processEventsUntil([&] { return loads.count == 1; }, 60000));
    window.hide();
    window.show();
    app_test::processEventsFor(30);
    EXPECT_EQ(loads.count, 1);
    // The sender is the window as IMainView, which is how senders are compared throughout.
    EXPECT_EQ(loads.senders[0], static_cast<app::IMainView*>(&window));
}

// A rectangle from the settings file that does not fit the screen is moved and shrunk into the
// screen's available area, whether the window is made with it or placed by the controller; a
// window that large could not even be drawn. One that fits stays where it was asked to be.
TEST(MainWindowPlacement, ARectangleBeyondTheScreenIsPlacedWithinIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // An oversized rectangle is shrunk into the available area on construction.
    QtMainView window(64, 64, 100000, 100000);
    EXPECT_TRUE(area.contains(window.geometry()))
        << window.geometry().width() << "x" << window.geometry().height();
    window.setPositionSize({-5000, 300000}, {area.width() + 10, 600});
    // x -5000 is moved to the area's left, a width 10 wider than the area is cut to it, and y
    // 300000 is pulled up until the bottom touches the area's bottom: QRect's bottom is
    // top+height-1, hence bottom+1-600.
    EXPECT_EQ(window.geometry(), QRect(area.left(), area.bottom() + 1 - 600, area.width(), 600));
    window.setPositionSize({100, 50}, {800, 600});
    EXPECT_EQ(window.geometry(), QRect(100, 50, 800, 600));

    // The same through setPositionSize, then shown: the grabbed picture must have the full size in
    // device pixels, so the window could be drawn.
    window.setPositionSize({64, 64}, {100000, 100000});
    ASSERT_TRUE(area.contains(window.geometry()));
    window.show();
    ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isVisible(); }, 5000));
    const QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.size(), window.size() * window.devicePixelRatioF());
}

TEST_F(MainWindow, TickFiresUpdateAndIgnoresANestedTick) {
    int updates = 0;
    int nested = 0;
    // nested records the count right after the inner call, 1 when the inner tick did nothing; the
    // outer tick that follows brings it to 2.
    window.onUpdate += [&](app::IViewBase*) {
        ++updates;
        if (updates == 1) {
            // A handler that runs a nested loop (a modal dialog) sees the next tick do nothing.
            window.main_loop();
            nested = updates;
        }
    };
    window.main_loop();
    EXPECT_EQ(nested, 1);
    window.main_loop();
    EXPECT_EQ(updates, 2);
}

TEST_F(MainWindow, MinimisedMeansTheMinimisedStateAlone) {
    EXPECT_FALSE(window.isMinimized());
    window.setWindowState(Qt::WindowMinimized);
    // The window reads its state from the WindowStateChange event, sent here by hand; with
    // maximised added the state is no longer minimised alone.
    QEvent change(QEvent::WindowStateChange);
    QApplication::sendEvent(&window, &change);
    EXPECT_TRUE(window.isMinimized());
    window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
    QApplication::sendEvent(&window, &change);
    EXPECT_FALSE(window.isMinimized());
}

// The title bar's "-" only asks the window system to minimise the window. It counts as
// minimised (live views not repainted, frames not taken) only while it is off the screen:
// without a window manager, as here, it stays on the screen and must go on showing its cameras.
TEST_F(MainWindow, MinimisedOnlyWhileTheWindowIsOffTheScreen) {
    showWindow();
    window.titleBar()->minimizeButton()->click();
    app_test::processEventsFor(100);
    EXPECT_EQ(window.windowState(), Qt::WindowMinimized) << "asked for";
    EXPECT_FALSE(window.isMinimized()) << "still on the screen";

    // What a window manager does when it minimises the window, and when it restores it.
    ASSERT_TRUE(mainwin_test::unmap_native_window(window));
    // Waits until Qt sees the window leave the screen after the unmap done on a separate X
    // connection.
    ASSERT_TRUE(
        app_test::processEventsUntil([&] { return !window.windowHandle()->isExposed(); }, 5000));
    // The window's own state follows with the events after the exposure's (the limit only ends a
    // failing test).
    EXPECT_TRUE(app_test::processEventsUntil([&] { return window.isMinimized(); }, 60000))
        << "off the screen";
    ASSERT_TRUE(mainwin_test::map_native_window(window));
    ASSERT_TRUE(
        app_test::processEventsUntil([&] { return window.windowHandle()->isExposed(); }, 5000));
    // Mapping it back must clear the minimised state again once Qt has the exposure.
    EXPECT_TRUE(app_test::processEventsUntil([&] { return !window.isMinimized(); }, 60000))
        << "back on the screen";
}

TEST_F(MainWindow, ClosingClosesTheDocksInOrderThenFiresClose) {
    std::vector<std::string> order;
    // Four docks opened in this order; their titles are what the close order records.
    window.showPropertyView();
    window.showFilterView();
    window.showGenericPropertyView(L"Measure");
    window.showGenericPropertyView(L"Overlay");
    for (QDockWidget* dock : window.dockViews()) {
        // Each handler records its dock's title at the moment that dock is closed.
        auto record = [&order, dock](app::IViewBase*) {
            order.push_back(dock->windowTitle().toStdString());
        };
        // Property docks and parameter docks have their onClose on different classes, so each dock
        // is cast to find it; FAIL ends the test.
        if (auto* properties = dynamic_cast<app::QtView::QtPropertyView*>(dock)) {
            properties->onClose += record;
        } else if (auto* filter = dynamic_cast<app::QtView::QtParameterViewBase*>(dock)) {
            filter->onClose += record;
        } else {
            FAIL() << "a dock of an unknown kind";
        }
    }
    window.onClose += [&](app::IViewBase*) { order.push_back("window"); };

    window.close();

    // Docks close in the order they were opened, then the window's own onClose fires, and the
    // window holds no docks afterwards.
    EXPECT_EQ(order,
              (std::vector<std::string>{"Properties", "Filter", "Measure", "Overlay", "window"}));
    EXPECT_TRUE(window.dockViews().empty());
}

// --- Menu ---

TEST_F(MainWindow, BuiltInRibbonHasItsTabsGroupsAndButtons) {
    QtGui::Ribbon* ribbon = window.ribbon();
    // Three tabs, in order; a key is tab, group and item joined by underscores, as
    // Device_General_Open shows, and an unknown key gives null.
    ASSERT_EQ(ribbon->count(), 3);
    EXPECT_EQ(ribbon->tabText(0), "Device");
    EXPECT_EQ(ribbon->tabText(1), "Capture");
    EXPECT_EQ(ribbon->tabText(2), "View");
    QtGui::RibbonButtonGroup* settings = ribbon->findTab("View")->findGroup("View");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->buttonCount(), 6);
    EXPECT_NE(window.findMenuItem(L"Device_General_Open"), nullptr);
    EXPECT_NE(window.findMenuItem(L"View_Zoom_Zoom"), nullptr);
    EXPECT_EQ(window.findMenuItem(L"Device_General_Nothing"), nullptr);
}

TEST_F(MainWindow, RibbonButtonsFireTheirEvents) {
    Counter open, close, sequence, rotate, flip, histogram;
    std::vector<std::wstring> texts;
    window.onOpenDevice += [&](app::IViewBase*, const std::wstring& text) {
        texts.push_back(text);
        ++open.count;
    };
    window.onCloseDevice += close.handler();
    window.onShowSequenceSettings += sequence.handler();
    window.onRotateRight += rotate.handler();
    window.onFlipVertical += flip.handler();
    window.onShowHistogram += histogram.handler();

    // ASSERT_NE inside the lambda only returns from the lambda, so the other clicks still run.
    auto click = [&](const wchar_t* key) {
        auto* button = dynamic_cast<QToolButton*>(window.findMenuItem(key));
        ASSERT_NE(button, nullptr);
        button->click();
    };
    click(L"Device_General_Open");
    click(L"Device_General_Close");
    click(L"Capture_Sequence_Sequence settings");
    click(L"View_View_Rotate right");
    click(L"View_View_Flip vertical");
    click(L"View_Tools_Histogram");

    EXPECT_EQ(open.count, 1);
    // Open fires with an empty text.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L""}));
    EXPECT_EQ(close.count, 1);
    EXPECT_EQ(sequence.count, 1);
    EXPECT_EQ(rotate.count, 1);
    EXPECT_EQ(flip.count, 1);
    EXPECT_EQ(histogram.count, 1);
    // Events carry the window as sender.
    EXPECT_EQ(histogram.senders[0], static_cast<app::IMainView*>(&window));
}

TEST_F(MainWindow, ZoomEntriesAndBody) {
    std::vector<float> zooms;
    Counter fit, fill;
    window.onZoomToValue += [&](app::IViewBase*, float zoom) { zooms.push_back(zoom); };
    window.onZoomFit += fit.handler();
    window.onZoomFill += fill.handler();
    auto* zoom = dynamic_cast<app::QtMenuListButton*>(window.findMenuItem(L"View_Zoom_Zoom"));
    ASSERT_NE(zoom, nullptr);
    // Fit and Fill, then ratios: 4:1 to 1:4 become 4, 2, 1, 0.5 and 0.25 through onZoomToValue.
    EXPECT_EQ(zoom->items(),
              (std::vector<std::wstring>{L"Fit", L"Fill", L"4:1", L"2:1", L"1:1", L"1:2", L"1:4"}));
    // In MenuButton mode the body and the drop-down act apart: triggering every entry fires Fit,
    // Fill and five values, and clicking the body adds a sixth value, 1.
    EXPECT_EQ(zoom->mode(), app::popup_mode::MenuButton);
    for (QAction* entry : zoom->dropDown()->actions()) {
        entry->trigger();
    }
    zoom->click();
    EXPECT_EQ(fit.count, 1);
    EXPECT_EQ(fill.count, 1);
    EXPECT_EQ(zooms, (std::vector<float>{4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 1.0f}));
}

TEST_F(MainWindow, AddingAKeyTwiceGivesTheSameButtonAndRemovingFreesTheKey) {
    app::IMenuButton* first = window.addMenuButton(L"Measure", L"Tools", L"Line");
    // The same tab, group and item give back the first button.
    EXPECT_EQ(window.addMenuButton(L"Measure", L"Tools", L"Line"), first);
    app::IMenuButton* other = window.addMenuButton(L"measure", L"tools", L"Line");
    EXPECT_NE(other, first) << "keys are case-sensitive";
    QtGui::RibbonTabContent* page = window.ribbon()->findTab("Measure");
    ASSERT_NE(page, nullptr);
    // Keys differ in case, yet the Measure tab holds one Tools group with both buttons, so the
    // ribbon matches its names without regard to case.
    EXPECT_EQ(page->groupCount(), 1) << "the ribbon puts both in one group";
    EXPECT_EQ(page->findGroup("Tools")->buttonCount(), 2);
    // A key already used by a plain button gives null when asked for as a list button.
    EXPECT_EQ(window.addMenuListbutton(L"Measure", L"Tools", L"Line"), nullptr)
        << "a key keeps its kind";

    // An unknown item is ignored; removing the real one frees its key, so adding it again makes a
    // new button.
    window.removeMenuButton(L"Measure", L"Tools", L"Nothing");
    EXPECT_EQ(page->findGroup("Tools")->buttonCount(), 2);
    window.removeMenuButton(L"Measure", L"Tools", L"Line");
    EXPECT_EQ(window.findMenuItem(L"Measure_Tools_Line"), nullptr);
    EXPECT_EQ(page->findGroup("Tools")->buttonCount(), 1);
    EXPECT_NE(window.addMenuButton(L"Measure", L"Tools", L"Line"), nullptr);

    // The narrow-string overload builds the same key.
    app::IMenuListButton* list = window.addMenuListbutton("Measure", "Units", "Unit");
    EXPECT_EQ(window.findMenuItem(L"Measure_Units_Unit"), list);
}

TEST_F(MainWindow, EnablingActsOnItsGroupsOfButtons) {
    auto enabled = [&](const wchar_t* key) {
        return dynamic_cast<QWidget*>(window.findMenuItem(key))->isEnabled();
    };
    // Switching all three groups off disables their buttons except Open, and the title bar's
    // quick-access Snap, Settings and Histogram follow while Language and Help stay on.
    window.setDeviceMenuEnabled(false);
    window.setCaptureMenuEnabled(false);
    window.setViewMenuEnabled(false);
    EXPECT_TRUE(enabled(L"Device_General_Open"));
    EXPECT_FALSE(enabled(L"Device_General_Close"));
    EXPECT_FALSE(enabled(L"Capture_Image_Snap"));
    EXPECT_FALSE(enabled(L"View_Zoom_Zoom"));
    EXPECT_FALSE(enabled(L"View_Tools_Filter"));
    auto quick = [&](const char* name) {
        return window.titleBar()->findChild<QToolButton*>(name)->isEnabled();
    };
    EXPECT_FALSE(quick("Snap"));
    EXPECT_FALSE(quick("Settings"));
    EXPECT_FALSE(quick("Histogram"));
    EXPECT_TRUE(quick("Language"));
    EXPECT_TRUE(quick("Help"));

    // View on again re-enables its ribbon buttons and Histogram.
    window.setViewMenuEnabled(true);
    EXPECT_TRUE(enabled(L"View_View_Zoom in"));
    EXPECT_TRUE(quick("Histogram"));

    // The first argument checks Flip vertical, the second Flip horizontal.
    window.updateViewMenu(true, false);
    EXPECT_TRUE(
        dynamic_cast<QToolButton*>(window.findMenuItem(L"View_View_Flip vertical"))->isChecked());
    EXPECT_FALSE(
        dynamic_cast<QToolButton*>(window.findMenuItem(L"View_View_Flip horizontal"))->isChecked());
}

TEST_F(MainWindow, QuickAccessButtons) {
    Counter snap, help;
    std::vector<std::wstring> settings;
    window.onSnapImage += snap.handler();
    window.onShowHelp += help.handler();
    window.onShowSettings += [&](app::IViewBase*, const std::wstring& t) { settings.push_back(t); };
    // Quick-access buttons are found by object name among the title bar's children.
    window.titleBar()->findChild<QToolButton*>("Snap")->click();
    window.titleBar()->findChild<QToolButton*>("Help")->click();
    window.titleBar()->findChild<QToolButton*>("Settings")->click();
    EXPECT_EQ(snap.count, 1);
    EXPECT_EQ(help.count, 1);
    // Settings fires with an empty text.
    EXPECT_EQ(settings, (std::vector<std::wstring>{L""}));

    // An added quick-access button is a child of the title bar.
    app::IMenuButton* added = window.addQickAccessButton(L"Record", L"snap.png");
    auto* widget = dynamic_cast<QToolButton*>(added);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parent(), window.titleBar());
    EXPECT_EQ(window.findMenuItem(L"Record"), nullptr) << "quick-access buttons have no key";
}

TEST_F(MainWindow, LanguageSwitchFiresClosesAndEndsTheLoopForARestart) {
    std::vector<std::wstring> codes;
    Counter closes;
    window.onSetLanguage += [&](app::IViewBase*, std::wstring code) { codes.push_back(code); };
    window.onClose += closes.handler();
    auto* language = window.titleBar()->findChild<app::QtMenuListButton*>("Language");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->items(), (std::vector<std::wstring>{L"German", L"English"}));
    // The drop-down lists German then English; English is checked as the suite runs in en-US.
    EXPECT_TRUE(language->dropDown()->actions()[1]->isChecked()) << "English is in use";
    showWindow();

    int exitCode = 0;
    // The trigger is posted so it runs inside exec; picking German fires onSetLanguage with de-DE,
    // closes the window and ends the loop with -1. Quitting on the last window closed is off in
    // the suite's main, so only the window's own exit ends exec.
    QTimer::singleShot(0, [&] { language->dropDown()->actions()[0]->trigger(); });
    exitCode = QApplication::exec();

    EXPECT_EQ(exitCode, -1);
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"de-DE"}));
    EXPECT_EQ(closes.count, 1);
    EXPECT_FALSE(window.isVisible());
}

// --- Live-view grid ---

class Grid : public MainWindow {
protected:
    // Names each view by its id, which liveViewIDs reports in the order of adding.
    std::shared_ptr<app::ILiveView> addView(const std::wstring& id) {
        auto view = window.create_live_view(id);
        view->deviceID = {id, L""};
        window.addLiveView(view);
        return view;
    }
    // The central area resized to width x height.
    void area(int width, int height) {
        QWidget* central = window.liveViewArea();
        const QSize old = central->size();
        central->resize(width, height);
        // A hidden widget gets its resize event only when shown: deliver it as Qt then does.
        QResizeEvent event(QSize(width, height), old);
        QApplication::sendEvent(central, &event);
    }
    // The view's (column, row) in the grid, or (-1,-1) when it has no cell.
    QPoint cellOf(const std::shared_ptr<app::ILiveView>& view) {
        QGridLayout* grid = window.liveViewGrid();
        auto* widget = dynamic_cast<QWidget*>(view.get());
        const int index = grid->indexOf(widget);
        if (index < 0) {
            return {-1, -1};
        }
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return {column, row};
    }
};

TEST_F(Grid, ShapesFollowTheCellAspect) {
    // In 1000x600 one view fills the area, two stand side by side, and a third makes 2x2, filled
    // row by row, so C takes column 0 of row 1 and the fourth cell stays empty.
    area(1000, 600);
    auto a = addView(L"A");
    EXPECT_EQ(cellOf(a), QPoint(0, 0));
    auto b = addView(L"B");
    EXPECT_EQ(window.gridRows(), 1);
    EXPECT_EQ(window.gridColumns(), 2);
    EXPECT_EQ(cellOf(b), QPoint(1, 0));
    auto c = addView(L"C");
    EXPECT_EQ(window.gridRows(), 2);
    EXPECT_EQ(window.gridColumns(), 2);
    EXPECT_EQ(cellOf(a), QPoint(0, 0));
    EXPECT_EQ(cellOf(b), QPoint(1, 0));
    EXPECT_EQ(cellOf(c), QPoint(0, 1));
    addView(L"D");
    addView(L"E");
    // Five views: 2x3 (six cells) takes part, 3x3 does not.
    EXPECT_EQ(window.gridRows(), 2);
    EXPECT_EQ(window.gridColumns(), 3);
    EXPECT_EQ(window.liveViewIDs().size(), 5u);
    // Order of adding: C is third.
    EXPECT_EQ(window.liveViewIDs()[2].name, L"C");
}

TEST_F(Grid, NothingIsPlacedBeforeTheAreaHasASizeThenAResizeArranges) {
    // In an area without size a lone view still gets 0,0, but once there are two nothing is placed
    // until a resize gives the area a size.
    area(0, 0);
    auto a = addView(L"A");
    EXPECT_EQ(cellOf(a), QPoint(0, 0)) << "a single view is always placed";
    auto b = addView(L"B");
    EXPECT_EQ(cellOf(a), QPoint(-1, -1));
    EXPECT_EQ(cellOf(b), QPoint(-1, -1));
    area(1000, 600);
    EXPECT_EQ(cellOf(b), QPoint(1, 0)) << "the resize of the central widget arranges them";
}

TEST_F(Grid, SelectionFollowsAddingRemovingAndPressing) {
    area(1000, 600);
    std::vector<app::IViewBase*> selected;
    window.onSelectedLiveViewChanged += [&](app::IViewBase* sender) { selected.push_back(sender); };
    // Each added view becomes the selected one and fires with itself as sender.
    auto a = addView(L"A");
    auto b = addView(L"B");
    EXPECT_EQ(selected, (std::vector<app::IViewBase*>{a.get(), b.get()}));
    EXPECT_EQ(window.selectedLiveView(), b.get());

    // A left press at 5,5 sent straight to the view's widget, as a click on it would be.
    auto press = [&](const std::shared_ptr<app::ILiveView>& view) {
        auto* widget = dynamic_cast<QWidget*>(view.get());
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5),
                          widget->mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    selected.clear();
    press(b);
    EXPECT_TRUE(selected.empty()) << "pressing the selected view fires nothing";
    press(a);
    EXPECT_EQ(selected, (std::vector<app::IViewBase*>{a.get()}));

    selected.clear();
    // Removing the selected view selects the one left and fires for it; removing the last fires
    // with null and leaves nothing selected.
    window.removeLiveView(a);
    EXPECT_EQ(selected, (std::vector<app::IViewBase*>{b.get()}));
    window.removeLiveView(b);
    EXPECT_EQ(selected.back(), nullptr);
    EXPECT_EQ(window.selectedLiveView(), nullptr);
    EXPECT_TRUE(window.liveViewIDs().empty());
}

TEST_F(Grid, ViewsStillSharedOutliveTheWindow) {
    std::shared_ptr<app::ILiveView> kept;
    {
        QtMainView other(0, 0, 800, 600);
        kept = other.create_live_view(L"Kept");
        other.addLiveView(kept);
        // A view's object name is LiveView_ followed by its id.
        EXPECT_EQ(dynamic_cast<QWidget*>(kept.get())->objectName(), "LiveView_Kept");
    }
    // Still a valid object: the window let go of it instead of destroying it with its children.
    kept->setSelected(true);
    // After the window is gone the view has no parent and can still be used; the last reset
    // destroys it.
    EXPECT_EQ(dynamic_cast<QWidget*>(kept.get())->parent(), nullptr);
    kept.reset();
}

// --- Docks ---

TEST_F(MainWindow, FixedDockOpensOnceAndIsRaisedLater) {
    // A second call with other data raises the dock already there instead of adding one; it sits
    // in the left dock area.
    app::SequenceViewData first;
    first.filenamePrefix = L"first";
    window.showSequenceSettingsView(first);
    ASSERT_EQ(window.dockViews().size(), 1u);
    QDockWidget* dock = window.dockViews()[0];
    app::SequenceViewData second;
    second.filenamePrefix = L"second";
    window.showSequenceSettingsView(second);
    EXPECT_EQ(window.dockViews().size(), 1u);
    EXPECT_EQ(window.dockViews()[0], dock);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
}

TEST_F(MainWindow, DocksShareOneTabGroupAndTheNewestComesToTheFront) {
    showWindow();
    const std::shared_ptr<app::IPropertyView> view = window.showPropertyView();
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(window.showPropertyView(), view) << "the same dock, raised";
    EXPECT_NE(window.showGenericPropertyView(L"Measure"), nullptr);
    // Closing first makes showHistogramView build the histogram anew, so it is the newest of the
    // three docks.
    window.closeHistogramView();
    window.showHistogramView();
    ASSERT_EQ(window.dockViews().size(), 3u);
    QDockWidget* properties = window.dockViews()[0];
    QDockWidget* histogram = window.dockViews()[2];
    app_test::processEventsFor(20);
    // All three docks are in one tab group: the histogram shares it with the two others.
    EXPECT_EQ(window.tabifiedDockWidgets(histogram).size(), 2);
    EXPECT_TRUE(window.tabifiedDockWidgets(properties).contains(histogram));
    // The histogram comes to the front only after an event-loop turn, so the check waits until it
    // shows and the property dock is hidden behind it.
    ASSERT_TRUE(app_test::processEventsUntil(
        [&] {
            return !histogram->visibleRegion().isEmpty() && properties->visibleRegion().isEmpty();
        },
        5000))
        << "the histogram tab is in front after the event-loop turn";
}

TEST_F(MainWindow, ClosingADockByItsOwnButtonLetsTheNextShowBuildANewOne) {
    window.showFilterView();
    QPointer<QDockWidget> first = window.dockViews().at(0);
    // A dock closed by its own button drops out of dockViews; QPointer keeps the comparison valid
    // once the dock is deleted, and the next show builds a different one.
    first->close();
    EXPECT_TRUE(window.dockViews().empty());
    window.showFilterView();
    ASSERT_EQ(window.dockViews().size(), 1u);
    EXPECT_NE(window.dockViews()[0], first.data());

    window.closeHistogramView(); // not open: nothing happens
    window.closeFilterView();
    EXPECT_TRUE(window.dockViews().empty());
    // A second close with nothing open does nothing either.
    window.closeFilterView();
}

// --- Dialogs ---

TEST_F(MainWindow, OpenDeviceDialogIsRememberedUntilADeviceIsChosen) {
    // Before the dialog is shown an update has nothing to update and returns false.
    EXPECT_FALSE(window.update_open_device_view({L"Cam A"}));
    std::vector<std::wstring> chosen;
    window.show_open_device_view({L"Cam A", L"Cam B"},
                                 [&](const std::wstring& name) { chosen.push_back(name); });
    app::QOpenDeviceView* dialog = window.openDeviceView();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    // While open, an update replaces the list with Cam B and Cam C, so row 1 is Cam C.
    EXPECT_TRUE(window.update_open_device_view({L"Cam B", L"Cam C"}));
    EXPECT_EQ(dialog->list()->count(), 2);

    dialog->list()->setCurrentRow(1);
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(chosen, (std::vector<std::wstring>{L"Cam C"}));
    // Once a device is chosen the dialog is forgotten and updates return false again.
    EXPECT_FALSE(window.update_open_device_view({L"Cam A"}));
}

TEST_F(MainWindow, MessageBoxYesNoIsNoOnEscape) {
    // A zero timer runs inside the message box's own modal loop, where the box is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    EXPECT_FALSE(window.showMessageBoxYesNo(L"Title", L"Continue?"));

    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Y, Qt::AltModifier, "y");
        // Falls back to the first button when none says Yes.
        auto* yes = box->findChild<QAbstractButton*>();
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (b->text().contains("Yes")) {
                yes = b;
            }
        }
        yes->click();
    });
    EXPECT_TRUE(window.showMessageBoxYesNo(L"Title", L"Continue?"));

    int called = 0;
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    // Closing the box runs the callback once before showMessageBox returns.
    window.showMessageBox(L"Title", L"Saved.", nullptr, [&] { ++called; });
    EXPECT_EQ(called, 1);
}

// Message boxes stand inside the main window and inside the screen, wherever the window is and
// however long their text: the first-start window (960 x 704 near the top-left corner), a
// window in the middle, one at the screen's right edge and one reaching past the screen's
// bottom. (Boxes were centred on the screen, or laid out only after Qt had centred them, and
// stood past the window's right edge.)
TEST(MessageBoxes, StayInsideTheWindowAndTheScreen) {
    // Each window is tried with a plain box and a yes/no box, and each box must lie inside the
    // part of the window that is on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longText = QString::fromStdWString(
        L"The file recording-of-the-left-camera-on-the-bench.mp4 is being recorded by "
        L"OVX-Z2000C (47110001). Choose another file name for this recording.");
    struct Case {
        const char* name;
        QRect window;
    };
    const Case cases[] = {
        {"first start", QRect(10, 10, 960, 704)},
        {"middle", QRect(300, 150, 1000, 700)},
        {"right edge", QRect(screen.right() - 700, 100, 700, 500)},
        {"past the bottom", QRect(200, screen.bottom() - 300, 900, 600)},
    };
    for (const Case& c : cases) {
        for (const bool question : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (question ? ", question" : ", message"));
            QtMainView window(c.window.x(), c.window.y(), c.window.width(), c.window.height());
            window.show();
            ASSERT_TRUE(app_test::processEventsUntil([&] { return window.isVisible(); }, 5000));
            app_test::processEventsFor(30);
            const QRect shownWindow = window.frameGeometry();
            QRect box;
            // The box's geometry is read inside its modal loop, once shown, and then the box is
            // closed so the call returns.
            QTimer::singleShot(0, [&] {
                QWidget* open = nullptr;
                app_test::processEventsUntil(
                    [&] {
                        open = QApplication::activeModalWidget();
                        return open && open->isVisible();
                    },
                    5000);
                ASSERT_NE(open, nullptr);
                box = open->frameGeometry();
                open->close();
            });
            if (question) {
                window.showMessageBoxYesNo(L"Info", longText.toStdWString());
            } else {
                window.showMessageBox(L"Info", longText.toStdWString(), nullptr, nullptr);
            }
            ASSERT_FALSE(box.isEmpty());
            const QRect expectedArea = shownWindow.intersected(screen);
            EXPECT_TRUE(expectedArea.contains(box))
                << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                << " window " << shownWindow.x() << "," << shownWindow.y() << " "
                << shownWindow.width() << "x" << shownWindow.height();
            window.close();
        }
    }
}

// The placement alone: centred on the window, moved inside it, then inside the screen.
TEST(MessageBoxes, Placement) {
    // On a 1600x1000 screen. First: the window spans 100..1100 by 100..700, so a centred 400x200
    // box is at 600-200, 400-100 = (400,300). Second: centred x 0 lies left of the window and
    // moves to 100. Third: centred at x 1400, inside the window but past the screen, so it moves
    // to 1600-400 = 1200; y = 100+150-100 = 150. Fourth: centred y 400; only y 500..1000 shows,
    // 800 does not fit, and the screen's bottom gives 1000-800 = 200.
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        QSize box;
        QRect window;
        QPoint expected;
    };
    const Case cases[] = {
        {{400, 200}, {100, 100, 1000, 600}, {400, 300}},  // centred
        {{1200, 200}, {100, 100, 1000, 600}, {100, 300}}, // wider than the window: its left edge
        {{400, 200}, {1400, 100, 400, 300}, {1200, 150}}, // window past the screen's right edge
        {{400, 800}, {100, 500, 1000, 600}, {400, 200}},  // taller than what shows of the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::QtView::placeInside(c.box, c.window, screen), c.expected)
            << c.window.x() << "," << c.window.y();
    }
}

// --- Status bar ---

TEST_F(MainWindow, DeviceInfoFillsTheLabels) {
    // Before any update the position and colour labels hold the texts the window starts with.
    EXPECT_EQ(window.positionLabel()->text(), "xy = (102,236)");
    EXPECT_EQ(window.colorLabel()->text(), "R = (64, 64,64)");
    app::MainViewDeviceInfo info;
    info.deviceName = L"Cam A (123)";
    info.videoFormat = L"RGB32 (640x480)";
    info.measuredFramerate = 29.9712f;
    info.framerate = 30.0f;
    info.x = 12;
    info.y = -3;
    info.r = 255;
    info.g = 0;
    info.b = 7;
    window.updateDeviceInfo(info);
    EXPECT_EQ(window.deviceLabel()->text(), "Cam A (123)");
    EXPECT_EQ(window.formatLabel()->text(), "RGB32 (640x480)");
    // Rates have two decimals: 29.9712 becomes 29.97 and 30 becomes 30.00.
    EXPECT_EQ(window.framerateLabel()->text(), "29.97/30.00 FPS");
    EXPECT_EQ(window.positionLabel()->text(), " X,Y = (12,-3)");
    EXPECT_EQ(window.colorLabel()->text(), " RGB = (255,0,7)");

    helper::ParameterContainer status;
    status.addStringParameter(L"Zoom", L"100 %");
    window.updateStatusInfo(status);
    // Empty device info empties all five labels; the status parameter gets its own label as name,
    // colon, value.
    window.updateDeviceInfo(app::MainViewDeviceInfo{});
    for (QLabel* label : {window.deviceLabel(), window.formatLabel(), window.framerateLabel(),
                          window.positionLabel(), window.colorLabel()}) {
        EXPECT_TRUE(label->text().isEmpty());
    }
    ASSERT_EQ(window.parameterLabels().size(), 1u);
    EXPECT_EQ(static_cast<QLabel*>(window.parameterLabels()[0])->text(), "Zoom: 100 %");
}

TEST_F(MainWindow, StatusParametersGetOneLabelEach) {
    auto text = [&](std::size_t i) {
        return static_cast<QLabel*>(window.parameterLabels().at(i))->text();
    };
    helper::ParameterContainer three;
    three.addIntParameter(L"Angle", 0, 360, 90);
    three.addFloatParameter(L"Gain", 0.0f, 10.0f, 1.5f);
    three.addBoolParameter(L"Trigger", true);
    window.updateStatusInfo(three);
    ASSERT_EQ(window.parameterLabels().size(), 3u);
    // An int shows as is, a float with six decimals, a bool as 1.
    EXPECT_EQ(text(0), "Angle: 90");
    EXPECT_EQ(text(1), "Gain: 1.500000");
    EXPECT_EQ(text(2), "Trigger: 1");

    const std::vector<QWidget*> before = window.parameterLabels();
    three.setValue(L"Angle", 180);
    window.updateStatusInfo(three);
    // With the same number of parameters the label widgets are reused and only their texts change.
    EXPECT_EQ(window.parameterLabels(), before) << "same length: the labels stay";
    EXPECT_EQ(text(0), "Angle: 180");

    helper::ParameterContainer two;
    two.addListParameter(L"Mode", {L"a", L"b"}, L"a");
    two.addStringParameter(L"Zoom", L"50 %");
    window.updateStatusInfo(two);
    // A different count gives new labels; the list parameter's stays empty.
    ASSERT_EQ(window.parameterLabels().size(), 2u);
    EXPECT_EQ(text(0), "") << "a list parameter leaves its label alone";
    EXPECT_EQ(text(1), "Zoom: 50 %");

    helper::ParameterContainer none;
    window.updateStatusInfo(none);
    EXPECT_TRUE(window.parameterLabels().empty());
    // No parameters leaves no parameter labels, and six labels stay under the status bar.
    EXPECT_TRUE(window.statusBarWidget()->findChildren<QLabel*>().size() == 6);
}

} // namespace
