#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "app/core/main_view.h"
#include "app/core/menu_button.h"
#include "app/qt/QTitleBar.h"
#include "app/qt/QtMainViewDocks.h"

class QDockWidget;
class QGridLayout;
class QLabel;
class QRubberBand;
class QStatusBar;

namespace QtGui {
class Ribbon;
class RibbonTabContent;
} // namespace QtGui

namespace app {

class QOpenDeviceView;
class QtLiveView;
class QtMenuButton;
class QtMenuListButton;

// The application's only top-level window and the Qt side of IMainView: frameless, with its own
// title bar, edge and corner resizing, the ribbon in a fixed dock at the top, the grid of live
// views in the centre, the settings docks on the left (tabbed, tabs below) and a status bar.
// A 16 ms timer drives the application: each tick asks every live view to repaint and fires
// onUpdate. GUI thread only.
class QtMainView : public QMainWindow, public IMainView {
public:
    // The part of the frame under the cursor; one value at a time.
    enum class Edge : int {
        None = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
        TopLeft = 16,
        TopRight = 32,
        BottomLeft = 64,
        BottomRight = 128,
    };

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
    void setBorderWidth(int width) { borderWidth_ = width; }
    int borderWidth() const { return borderWidth_; }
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
    QtGui::Ribbon* ribbon() const { return ribbon_; }
    QDockWidget* ribbonDock() const { return ribbonDock_; }
    QWidget* liveViewArea() const { return centralWidget_; }
    QGridLayout* liveViewGrid() const { return gridLayout_; }
    int gridColumns() const { return gridColumns_; }
    int gridRows() const { return gridRows_; }
    ILiveView* selectedLiveView() const { return selectedLiveView_; }
    const std::vector<QDockWidget*>& dockViews() const { return genericDocks_; }
    QOpenDeviceView* openDeviceView() const { return openDeviceView_; }
    QStatusBar* statusBarWidget() const { return statusBar_; }
    // The device, video format, frame-rate, position and colour labels.
    QLabel* deviceLabel() const { return statusLabel1_; }
    QLabel* formatLabel() const { return statusLabel2_; }
    QLabel* framerateLabel() const { return statusLabel3_; }
    QLabel* colorLabel() const { return statusLabel5_; }
    QLabel* positionLabel() const { return statusLabel6_; }
    const std::vector<QWidget*>& parameterLabels() const { return parameterLabels_; }
    Edge hoverEdge() const { return hoverEdge_; }
    Edge pressEdge() const { return pressEdge_; }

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
    void buildStatusBar();
    void buildMenu();
    void buildQuickAccess();
    void buildRibbonDock();
    void buildRibbonButtons();
    void onLanguageChosen(const std::wstring& entry);
    void selectLiveView(QtLiveView* view);
    QtMenuButton* createMenuButton(const std::wstring& text);
    // Opens a fixed dock once and raises it on later calls.
    template <class Kind, class... Args>
    std::shared_ptr<typename Kind::Dock>
    add_generic_dock_view(std::shared_ptr<typename Kind::Dock>& slot, Args&&... args);
    template <class Dock>
    void closeFixedDock(std::shared_ptr<Dock>& slot);

    int windowState_ = 0; // the last window state Qt reported
    // Written on the GUI thread; read by isMinimized, which streaming threads call too.
    std::atomic<bool> minimised_{false};
    QWidget* resizedWidget_ = nullptr;
    std::unique_ptr<QRubberBand> resizeRectangle_;
    bool cursorChanged_ = false;
    bool leftButtonPressed_ = false;
    Edge pressEdge_ = Edge::None;
    Edge hoverEdge_ = Edge::None;
    int borderWidth_ = 5;
    bool loaded_ = false;
    std::map<std::wstring, IViewBase*> menuItems_;
    std::atomic<bool> mainLoopBusy_{false};
    QTimer* mainLoopTimer_ = nullptr;
    ILiveView* selectedLiveView_ = nullptr;
    std::vector<std::shared_ptr<QtLiveView>> liveViews_;
    QWidget* centralWidget_ = nullptr;
    QtView::QTitleBar* titleBar_ = nullptr;
    QGridLayout* ribbonLayout_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    int gridColumns_ = 0;
    int gridRows_ = 0;
    QDockWidget* ribbonDock_ = nullptr;
    QWidget* ribbonDockContent_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLabel1_ = nullptr;
    QLabel* statusLabel2_ = nullptr;
    QLabel* statusLabel3_ = nullptr;
    QLabel* statusLabel4_ = nullptr;
    QLabel* statusLabel5_ = nullptr;
    QLabel* statusLabel6_ = nullptr;
    std::vector<QWidget*> parameterLabels_;
    QtGui::Ribbon* ribbon_ = nullptr;
    QtGui::RibbonTabContent* devicePage_ = nullptr;
    QtGui::RibbonTabContent* capturePage_ = nullptr;
    QtGui::RibbonTabContent* viewPage_ = nullptr;
    QtMenuListButton* zoomButton_ = nullptr;
    IMenuButton* openDeviceButton_ = nullptr;
    IMenuButton* closeDeviceButton_ = nullptr;
    IMenuButton* settingsButton_ = nullptr;
    IMenuButton* saveImageButton_ = nullptr;
    IMenuButton* saveToSequenceButton_ = nullptr;
    IMenuButton* sequenceSettingsButton_ = nullptr;
    IMenuButton* sequenceTimerButton_ = nullptr;
    IMenuButton* rotateLeftButton_ = nullptr;
    IMenuButton* rotateRightButton_ = nullptr;
    IMenuButton* flipHorizontalButton_ = nullptr;
    IMenuButton* flipVerticalButton_ = nullptr;
    IMenuButton* zoomInButton_ = nullptr;
    IMenuButton* zoomOutButton_ = nullptr;
    IMenuButton* filterButton_ = nullptr;
    IMenuButton* histogramButton_ = nullptr;
    IMenuListButton* languageButton_ = nullptr;
    IMenuButton* snapQuickButton_ = nullptr;
    IMenuButton* settingsQuickButton_ = nullptr;
    IMenuButton* histogramQuickButton_ = nullptr;
    IMenuButton* helpQuickButton_ = nullptr;
    std::vector<QDockWidget*> genericDocks_;
    std::shared_ptr<QtView::HistogramDock::Dock> histogramDock_;
    std::shared_ptr<QtView::FilterDock::Dock> filterDock_;
    std::shared_ptr<QtView::SequenceSettingsDock::Dock> sequenceSettingsDock_;
    std::shared_ptr<QtView::SequenceTimerDock::Dock> sequenceTimerDock_;
    QOpenDeviceView* openDeviceView_ = nullptr;
    std::shared_ptr<QtView::PropertyDock::Dock> propertyDock_;
};

} // namespace app
