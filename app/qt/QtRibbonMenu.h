// The main window's ribbon (Device, Capture and View tabs, in a fixed dock at the top) and the
// quick-access buttons of its title bar; the buttons fire the window's events.
#pragma once

#include <map>
#include <string>

#include "app/qt/QTitleBar.h"

class QDockWidget;
class QGridLayout;
class QMainWindow;
class QWidget;

namespace QtGui {
class Ribbon;
class RibbonTabContent;
} // namespace QtGui

namespace app {

class IMainView;
class IMenuButton;
class IMenuListButton;
class IViewBase;
class QtMenuButton;
class QtMenuListButton;

// Builds the ribbon dock with its built-in buttons and the quick-access buttons, and keeps the
// ribbon's buttons by key (tab + "_" + group + "_" + text) for the controllers and plug-ins that
// add and remove their own. Every widget belongs to the window. GUI thread only.
class QtRibbonMenu {
public:
    // `events` is the window whose events the built-in buttons fire, with it as the sender.
    QtRibbonMenu(QMainWindow& window, IMainView& events, QtView::QTitleBar& titleBar);
    ~QtRibbonMenu();
    QtRibbonMenu(const QtRibbonMenu&) = delete;
    QtRibbonMenu& operator=(const QtRibbonMenu&) = delete;

    IMenuButton*
    addQickAccessButton(const std::wstring& text, const std::wstring& image,
                        QtView::QTitleBar::Align side = QtView::QTitleBar::Align::Left);
    IMenuListButton* addQickAccessListbutton(const std::wstring& text, const std::wstring& image);
    IMenuListButton* addMenuListbutton(const char* tab, const char* group, const char* text);
    IMenuListButton* addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& text);
    IMenuButton* addMenuButton(const std::wstring& tab, const std::wstring& group,
                               const std::wstring& text);
    void removeMenuButton(const std::wstring& tab, const std::wstring& group,
                          const std::wstring& text);
    // The button stored under the key, or null.
    IViewBase* findMenuItem(const std::wstring& key);
    void setCaptureMenuEnabled(bool enabled);
    void setViewMenuEnabled(bool enabled);
    void setDeviceMenuEnabled(bool enabled);
    void updateViewMenu(bool vertical_flip, bool horizontal_flip);
    // The Zoom list's entries.
    void onZoomChanged(const std::wstring& entry);
    // Forgets the buttons by key (the window is being destroyed).
    void release() { menuItems_.clear(); }

    QtGui::Ribbon* ribbon() const { return ribbon_; }
    QDockWidget* ribbonDock() const { return ribbonDock_; }

private:
    void buildQuickAccess();
    void buildRibbonDock();
    void buildRibbonButtons();
    void onLanguageChosen(const std::wstring& entry);
    QtMenuButton* createMenuButton(const std::wstring& text);

    QMainWindow& window_;
    IMainView& events_;
    QtView::QTitleBar& titleBar_;
    std::map<std::wstring, IViewBase*> menuItems_;
    QGridLayout* ribbonLayout_ = nullptr;
    QDockWidget* ribbonDock_ = nullptr;
    QWidget* ribbonDockContent_ = nullptr;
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
};

} // namespace app
