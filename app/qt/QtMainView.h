// The application's main window: frame, tick and window events; its IMainView operations
// forward to the window's parts (ribbon, docks, grid of live views, status line).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "app/qt/QTitleBar.h"
#include "app/qt/QtDockArea.h"
#include "app/qt/QtFrameResizer.h"
#include "app/qt/QtLiveViewGrid.h"
#include "app/qt/QtRibbonMenu.h"
#include "app/qt/QtStatusLine.h"
#include "app_core/main_view.h"
#include "app_core/menu_button.h"

class QDockWidget;
class QGridLayout;
class QLabel;
class QStatusBar;

namespace QtGui {
class Ribbon;
} // namespace QtGui

namespace app {

class QOpenDeviceView;
class QtLiveView;

// The application's only top-level window and the Qt side of IMainView: frameless, with its own
// title bar, edge and corner resizing, the ribbon in a fixed dock at the top, the grid of live
// views in the centre, the settings docks on the left (tabbed, tabs below) and a status bar.
// A 16 ms timer drives the application: each tick asks every live view to repaint and fires
// onUpdate. GUI thread only.
//
// The window's parts live in collaborators: QtFrameResizer (resizing by the edges), QtRibbonMenu
// (the ribbon and quick-access buttons), QtDockArea (the settings docks), QtLiveViewGrid (the grid
// of live views) and QtStatusLine (the status bar); the IMainView operations of those concerns
// forward to them.
class QtMainView : public QMainWindow, public IMainView {
public:
    // The part of the frame under the cursor; one value at a time.
    using Edge = QtFrameResizer::Edge;

    static constexpr int mainLoopInterval = 16; // milliseconds

    QtMainView(int x, int y, int width, int height, QWidget* parent = nullptr);
    ~QtMainView() override;

    // --- IMainView: frame ---
    void setTitle(const std::wstring& title) override;
    void setPositionSize(zorgx::Vec2<int> position, zorgx::Vec2<int> size) override;
    // True while the window is minimised (the minimised state alone, not minimised and
    // maximised at once) and the window system has taken it off the screen. Any thread.
    bool isMinimized() override;

    // --- IMainView: dialogs and message boxes ---
    std::shared_ptr<IVideoformatFramerateDialog> showVideoformatFramerateDialog() override;
    void show_open_device_view(std::vector<std::wstring> device_names,
                               std::function<void(const std::wstring&)> on_chosen) override;
    bool update_open_device_view(std::vector<std::wstring> device_names) override;
    void showMessageBox(const std::wstring& title, const std::wstring& text,
                        std::shared_ptr<IViewBase> view, std::function<void()> callback) override;
    bool showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) override;

    // --- IMainView: docks ---
    std::shared_ptr<ISequenceSettingsView> showSequenceSettingsView(SequenceViewData data) override;
    void closeSequenceSettingsView() override;
    std::shared_ptr<ISequenceTimerView> showSequenceTimerView(SequenceTimerData data) override;
    void closeSequenceTimerView() override;
    std::shared_ptr<IPropertyView> showPropertyView() override;
    IPropertyView* showGenericPropertyView(const std::wstring& title) override;
    void closePropertyView() override;
    std::shared_ptr<IHistogramSettingsView> showHistogramView() override;
    void closeHistogramView() override;
    std::shared_ptr<IParameterView> showFilterView() override;
    void closeFilterView() override;

    // --- IMainView: status bar ---
    void updateDeviceInfo(const MainViewDeviceInfo& info) override;
    void updateStatusInfo(helper::ParameterContainer& parameters) override;

    // --- IMainView: menu ---
    IMenuButton* addQickAccessButton(const std::wstring& text, const std::wstring& image) override;
    IMenuButton* addQickAccessButton(const std::wstring& text, const std::wstring& image,
                                     QtView::QTitleBar::Align side);
    IMenuListButton* addQickAccessListbutton(const std::wstring& text, const std::wstring& image);
    IMenuListButton* addMenuListbutton(const char* tab, const char* group,
                                       const char* text) override;
    IMenuListButton* addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& text) override;
    IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                               const std::wstring& text) override;
    void removeMenuButton(const std::wstring& tab, const std::wstring& group,
                          const std::wstring& text) override;
    // The button stored under tab + "_" + group + "_" + text, or null.
    IViewBase* findMenuItem(const std::wstring& key);
    void setCaptureMenuEnabled(bool enabled) override;
    void setViewMenuEnabled(bool enabled) override;
    void setDeviceMenuEnabled(bool enabled) override;
    void updateViewMenu(bool vertical_flip, bool horizontal_flip) override;
    // The Zoom list's entries.
    void onZoomChanged(const std::wstring& entry);

    // --- IMainView: live views ---
    std::shared_ptr<ILiveView> create_live_view(const std::wstring& id) override;
    void updateLiveViewLayout() override;
    void addLiveView(std::shared_ptr<ILiveView> view) override;
    void removeLiveView(std::shared_ptr<ILiveView> view) override;
    std::vector<zor_imagesource::DeviceID> liveViewIDs() override;

    // --- Docks ---
    // Places a dock in the left area, tabbed with the docks already there.
    void addDockView(QDockWidget* dock);
    // Forgets the dock; the dock itself is not touched.
    void removeDockView(QDockWidget* dock);

    // --- Frame ---
    void setBorderWidth(int width) { resizer_->setBorderWidth(width); }
    int borderWidth() const { return resizer_->borderWidth(); }
    // The tick: repaints the live views (unless minimised) and fires onUpdate.
    void main_loop();
    bool eventFilter(QObject* object, QEvent* event) override;
    // The edge of the frame rectangle that the global point lies on.
    void calculateCursorPosition(const QPoint& point, const QRect& frame, Edge& edge) const;
    void updateCursorShape(const QPoint& global);
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRealese(QMouseEvent* event);
    void mouseHover(QHoverEvent* event);
    void mouseLeave(QEvent* event);

    // For tests and the application's style sheet.
    QtView::QTitleBar* titleBar() const { return titleBar_; }
    QtGui::Ribbon* ribbon() const;
    QDockWidget* ribbonDock() const;
    QWidget* liveViewArea() const { return centralWidget_; }
    QGridLayout* liveViewGrid() const { return grid_->layout(); }
    int gridColumns() const { return grid_->columns(); }
    int gridRows() const { return grid_->rows(); }
    ILiveView* selectedLiveView() const { return selectedLiveView_; }
    const std::vector<QDockWidget*>& dockViews() const { return docks_->docks(); }
    QOpenDeviceView* openDeviceView() const { return openDeviceView_; }
    QStatusBar* statusBarWidget() const { return status_->statusBar(); }
    // The device, video format, frame-rate, position and colour labels.
    QLabel* deviceLabel() const { return status_->deviceLabel(); }
    QLabel* formatLabel() const { return status_->formatLabel(); }
    QLabel* framerateLabel() const { return status_->framerateLabel(); }
    QLabel* colorLabel() const { return status_->colorLabel(); }
    QLabel* positionLabel() const { return status_->positionLabel(); }
    const std::vector<QWidget*>& parameterLabels() const { return status_->parameterLabels(); }
    Edge hoverEdge() const { return resizer_->hoverEdge(); }
    Edge pressEdge() const { return resizer_->pressEdge(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // GUI thread: records whether the window counts as minimised (see isMinimized).
    void updateMinimised();
    // Moves and sizes the window, kept within the available area of the screen it starts on
    // (the primary screen when it starts on none).
    void placeOnScreen(zorgx::Vec2<int> position, zorgx::Vec2<int> size);
    void selectLiveView(QtLiveView* view);

    int windowState_ = 0; // the last window state Qt reported
    // Written on the GUI thread; read by isMinimized, which streaming threads call too.
    std::atomic<bool> minimised_{false};
    std::unique_ptr<QtFrameResizer> resizer_;
    bool loaded_ = false;
    std::atomic<bool> mainLoopBusy_{false};
    QTimer* mainLoopTimer_ = nullptr;
    ILiveView* selectedLiveView_ = nullptr;
    QWidget* centralWidget_ = nullptr;
    std::unique_ptr<QtLiveViewGrid> grid_;
    QtView::QTitleBar* titleBar_ = nullptr;
    std::unique_ptr<QtStatusLine> status_;
    std::unique_ptr<QtRibbonMenu> menu_;
    std::unique_ptr<QtDockArea> docks_;
    QOpenDeviceView* openDeviceView_ = nullptr;
};

} // namespace app
