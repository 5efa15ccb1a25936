// The main window's ribbon and the quick-access area of its title bar: the built-in buttons, the
// buttons others add by key, and which of them are enabled.
#include <QApplication>
#include <QDockWidget>
#include <QGridLayout>
#include <QMainWindow>

#include "app/qt/QtMenuButton.h"
#include "app/qt/QtRibbon.h"
#include "app/qt/QtRibbonMenu.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "helper/text.h"

namespace app {

namespace {

// Joins the three parts with underscores. For example, tab "View", group "Zoom" and text "Zoom"
// give "View_Zoom_Zoom". Adding under an existing key returns the stored item instead of a second
// button.
std::wstring menuKey(const std::wstring& tab, const std::wstring& group, const std::wstring& text) {
    return tab + L"_" + group + L"_" + text;
}

// The Zoom list's entries and the zoom each one asks for; 0 stands for Fit and Fill.
struct ZoomEntry {
    const wchar_t* text;
    float zoom;
};
// The Zoom list shows its entries in this order. onZoomChanged matches the chosen entry's text
// against this table.
constexpr ZoomEntry zoomEntries[] = {
    {L"Fit", 0.0f}, {L"Fill", 0.0f}, {L"4:1", 4.0f},  {L"2:1", 2.0f},
    {L"1:1", 1.0f}, {L"1:2", 0.5f},  {L"1:4", 0.25f},
};

} // namespace

QtRibbonMenu::QtRibbonMenu(QMainWindow& window, IMainView& events, QtView::QTitleBar& titleBar)
    : window_(window), events_(events), titleBar_(titleBar) {
    // Order matters: buildRibbonButtons adds buttons through ribbon_, which buildRibbonDock
    // creates.
    buildQuickAccess();
    buildRibbonDock();
    buildRibbonButtons();
}

QtRibbonMenu::~QtRibbonMenu() = default;

void QtRibbonMenu::buildQuickAccess() {
    languageButton_ = addQickAccessListbutton(L"Language", L"icon_lang_small.png");
    languageButton_->add_item(L"German");
    languageButton_->add_item(L"English");
    // The list starts at the current language. German is selected only for "de-DE"; every other
    // language shows English.
    languageButton_->set_selected_item(Localization::getLanguage() == L"de-DE" ? L"German"
                                                                               : L"English");
    // The handler uses only the chosen entry's text; the index is ignored.
    languageButton_->onSelectedItemChanged +=
        [this](IViewBase*, std::wstring entry, int) { onLanguageChosen(entry); };

    snapQuickButton_ = addQickAccessButton(L"Snap", L"icon_snap_small.png");
    snapQuickButton_->onClick += [this](IViewBase*) { events_.onSnapImage(&events_); };
    settingsQuickButton_ = addQickAccessButton(L"Settings", L"icon_settings_small.png");
    settingsQuickButton_->onClick +=
        [this](IViewBase*) { events_.onShowSettings(&events_, std::wstring()); };
    histogramQuickButton_ = addQickAccessButton(L"Histogram", L"icon_hist_small.png");
    histogramQuickButton_->onClick += [this](IViewBase*) { events_.onShowHistogram(&events_); };
    // Help is placed on the right of the title bar, apart from the other quick-access buttons.
    helpQuickButton_ = addQickAccessButton(L"Help", L"help.png", QtView::QTitleBar::Align::Right);
    helpQuickButton_->onClick += [this](IViewBase*) { events_.onShowHelp(&events_); };
}

void QtRibbonMenu::buildRibbonDock() {
    // The dock is a child of the window, which owns it. The empty title-bar widget hides the
    // dock's title, and with no features the dock cannot be moved, floated or closed.
    ribbonDock_ = new QDockWidget(&window_);
    ribbonDock_->setObjectName(QStringLiteral("RibbonDock"));
    ribbonDock_->setTitleBarWidget(new QWidget(ribbonDock_));
    ribbonDock_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    ribbonDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    ribbonDock_->setAllowedAreas(Qt::TopDockWidgetArea);

    ribbonDockContent_ = new QWidget(ribbonDock_);
    ribbonDockContent_->setStyleSheet(QStringLiteral("QWidget { border: none; }"));
    ribbonDockContent_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    ribbonLayout_ = new QGridLayout(ribbonDockContent_);
    ribbonLayout_->setSpacing(0);
    ribbonLayout_->setContentsMargins(1, 0, 1, 0);
    // The ribbon fills the single grid cell, growing sideways but kept at its minimum height.
    ribbon_ = new QtGui::Ribbon(ribbonDockContent_);
    ribbon_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    ribbonLayout_->addWidget(ribbon_, 0, 0, 1, 1);
    ribbonDock_->setWidget(ribbonDockContent_);
    window_.addDockWidget(Qt::TopDockWidgetArea, ribbonDock_);
}

void QtRibbonMenu::buildRibbonButtons() {
    const std::wstring device = Localization::getString("Menu/Tab/Device");
    const std::wstring capture = Localization::getString("Menu/Tab/Capture");
    const std::wstring view = Localization::getString("Menu/Tab/View");
    // Tab and group names come from Localization, so the menu keys built from them depend on the
    // current language.
    devicePage_ = ribbon_->addTab(QString::fromStdWString(device));
    capturePage_ = ribbon_->addTab(QString::fromStdWString(capture));
    viewPage_ = ribbon_->addTab(QString::fromStdWString(view));

    const std::wstring deviceGeneral = Localization::getString("Menu/Group/DeviceGeneral");
    const std::wstring captureGeneral = Localization::getString("Menu/Group/CaptureGeneral");
    const std::wstring captureSequence = Localization::getString("Menu/Group/CaptureSequence");
    const std::wstring viewZoom = Localization::getString("Menu/Group/ViewZoom");
    const std::wstring viewSettings = Localization::getString("Menu/Group/ViewSettings");
    const std::wstring viewDialogs = Localization::getString("Menu/Group/ViewDialogs");

    // Adds a button under its key, sets its icon and makes a click fire the given event with
    // events_ as sender. fires is held by reference, so it must be a member of events_ that
    // outlives the button.
    auto button = [this](const std::wstring& tab, const std::wstring& group,
                         const std::wstring& text, const wchar_t* icon, Event<>& fires) {
        IMenuButton* b = addMenuButton(tab, group, text);
        b->set_image(icon);
        b->onClick += [this, &fires](IViewBase*) { fires(&events_); };
        return b;
    };

    // Open Device and Settings pass an extra empty string, so they are wired by hand; the helper
    // only fits events that take the sender alone.
    openDeviceButton_ =
        addMenuButton(device, deviceGeneral, Localization::getString("Menu/Items/OpenDevice"));
    openDeviceButton_->set_image(L"new.png");
    openDeviceButton_->onClick +=
        [this](IViewBase*) { events_.onOpenDevice(&events_, std::wstring()); };
    closeDeviceButton_ =
        button(device, deviceGeneral, Localization::getString("Menu/Items/CloseDevice"),
               L"closedevice.png", events_.onCloseDevice);
    settingsButton_ =
        addMenuButton(device, deviceGeneral, Localization::getString("Menu/Items/Settings"));
    settingsButton_->set_image(L"Settings.png");
    settingsButton_->onClick +=
        [this](IViewBase*) { events_.onShowSettings(&events_, std::wstring()); };

    saveImageButton_ =
        button(capture, captureGeneral, Localization::getString("Menu/Items/SaveImage"),
               L"snap.png", events_.onSnapImage);
    saveToSequenceButton_ =
        button(capture, captureSequence, Localization::getString("Menu/Items/SaveToSequence"),
               L"save_to_sequence2.png", events_.onSaveToSequence);
    sequenceSettingsButton_ =
        button(capture, captureSequence, Localization::getString("Menu/Items/SequenceSettings"),
               L"sequence_settings2.png", events_.onShowSequenceSettings);
    sequenceTimerButton_ =
        button(capture, captureSequence, Localization::getString("Menu/Items/SequenceTimer"),
               L"timer2.png", events_.onShowSequenceTimer);

    IMenuListButton* zoom =
        addMenuListbutton(view, viewZoom, Localization::getString("Menu/Items/Zoom"));
    // The concrete type is needed for set_mode and for enabling, and is checked for null before
    // each use.
    zoomButton_ = dynamic_cast<QtMenuListButton*>(zoom);
    zoom->set_image(L"Zoom100.png");
    for (const ZoomEntry& entry : zoomEntries) {
        zoom->add_item(entry.text);
    }
    if (zoomButton_) {
        zoomButton_->set_mode(popup_mode::MenuButton);
    }
    // A click on the button itself goes straight to 1:1; picking a list entry goes through
    // onZoomChanged instead.
    zoom->onClick += [this](IViewBase*) { events_.onZoomToValue(&events_, 1.0f); };
    zoom->onSelectedItemChanged +=
        [this](IViewBase*, std::wstring entry, int) { onZoomChanged(entry); };

    rotateLeftButton_ = button(view, viewSettings, Localization::getString("Menu/Items/RotateLeft"),
                               L"rotate_ccw.png", events_.onRotateLeft);
    rotateRightButton_ =
        button(view, viewSettings, Localization::getString("Menu/Items/RotateRight"),
               L"rotate_cw.png", events_.onRotateRight);
    flipHorizontalButton_ =
        button(view, viewSettings, Localization::getString("Menu/Items/FlipHorizontal"),
               L"hflip.png", events_.onFlipHorizontal);
    // The flip buttons are checkable so they can show the current flip state, which updateViewMenu
    // sets.
    flipHorizontalButton_->set_checkable(true);
    flipVerticalButton_ =
        button(view, viewSettings, Localization::getString("Menu/Items/FlipVertical"), L"vflip.png",
               events_.onFlipVertical);
    flipVerticalButton_->set_checkable(true);
    zoomInButton_ = button(view, viewSettings, Localization::getString("Menu/Items/ZoomIn"),
                           L"zoom_in.png", events_.onZoomIn);
    zoomOutButton_ = button(view, viewSettings, Localization::getString("Menu/Items/ZoomOut"),
                            L"zoom_out.png", events_.onZoomOut);
    filterButton_ = button(view, viewDialogs, Localization::getString("Menu/Items/Filter"),
                           L"filter.png", events_.onShowFilterView);
    histogramButton_ = button(view, viewDialogs, Localization::getString("Menu/Items/Histogram"),
                              L"histogram3.png", events_.onShowHistogram);
}

void QtRibbonMenu::onLanguageChosen(const std::wstring& entry) {
    // Any entry other than "German" selects "en-US".
    events_.onSetLanguage(&events_, entry == L"German" ? L"de-DE" : L"en-US");
    window_.close();
    // The application starts itself anew when its event loop ends with -1.
    QApplication::exit(-1);
}

void QtRibbonMenu::onZoomChanged(const std::wstring& entry) {
    // Fit and Fill have their own events, so their table zoom of 0 is never sent.
    if (entry == L"Fit") {
        events_.onZoomFit(&events_);
        return;
    }
    if (entry == L"Fill") {
        events_.onZoomFill(&events_);
        return;
    }
    // For example, "1:2" matches the entry with 0.5 and sends onZoomToValue with 0.5. Text not in
    // the table sends nothing.
    for (const ZoomEntry& zoom : zoomEntries) {
        if (entry == zoom.text && zoom.zoom > 0.0f) {
            events_.onZoomToValue(&events_, zoom.zoom);
        }
    }
}

// --- Buttons by key ---

QtMenuButton* QtRibbonMenu::createMenuButton(const std::wstring& text) {
    return new QtMenuButton(text);
}

IViewBase* QtRibbonMenu::findMenuItem(const std::wstring& key) {
    // Null for a key that was never added or has been removed.
    const auto found = menuItems_.find(key);
    return found == menuItems_.end() ? nullptr : found->second;
}

IMenuButton* QtRibbonMenu::addMenuButton(const std::wstring& tab, const std::wstring& group,
                                         const std::wstring& text) {
    const std::wstring key = menuKey(tab, group, text);
    // An existing key returns the stored item and adds no second button to the ribbon.
    if (IViewBase* existing = findMenuItem(key)) {
        // One kind per key: a list button stored under the key is not a plain button.
        return dynamic_cast<IMenuButton*>(existing);
    }
    auto* button = createMenuButton(text);
    ribbon_->addButton(QString::fromStdWString(tab), QString::fromStdWString(group), button);
    // The ribbon's layout owns the widget; the map only keeps a pointer for lookup by key.
    menuItems_[key] = static_cast<IMenuButton*>(button);
    return button;
}

IMenuListButton* QtRibbonMenu::addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                                 const std::wstring& text) {
    const std::wstring key = menuKey(tab, group, text);
    if (IViewBase* existing = findMenuItem(key)) {
        return dynamic_cast<IMenuListButton*>(existing);
    }
    auto* button = new QtMenuListButton(text);
    ribbon_->addButton(QString::fromStdWString(tab), QString::fromStdWString(group), button);
    menuItems_[key] = static_cast<IMenuListButton*>(button);
    return button;
}

IMenuListButton* QtRibbonMenu::addMenuListbutton(const char* tab, const char* group,
                                                 const char* text) {
    // The narrow strings are read as UTF-8 and converted, so both overloads build keys in the same
    // way.
    return addMenuListbutton(helper::utf8_to_wstring(tab), helper::utf8_to_wstring(group),
                             helper::utf8_to_wstring(text));
}

void QtRibbonMenu::removeMenuButton(const std::wstring& tab, const std::wstring& group,
                                    const std::wstring& text) {
    const std::wstring key = menuKey(tab, group, text);
    // Only keys added through addMenuButton or addMenuListbutton can be removed; an unknown key
    // changes nothing.
    if (!findMenuItem(key)) {
        return;
    }
    // The ribbon matches the text against the buttons' object names and drops an emptied group and
    // tab with the button.
    ribbon_->removeButton(QString::fromStdWString(tab), QString::fromStdWString(group),
                          QString::fromStdWString(text));
    // The key is erased even if the ribbon found no button by that name.
    menuItems_.erase(key);
}

IMenuButton* QtRibbonMenu::addQickAccessButton(const std::wstring& text, const std::wstring& image,
                                               QtView::QTitleBar::Align side) {
    auto* button = new QtMenuButton(text);
    button->set_image(image);
    // Quick-access buttons go to the title bar and are not stored in menuItems_, so findMenuItem
    // and removeMenuButton never reach them.
    titleBar_.addQuickAccessButton(button, side);
    return button;
}

IMenuListButton* QtRibbonMenu::addQickAccessListbutton(const std::wstring& text,
                                                       const std::wstring& image) {
    auto* button = new QtMenuListButton(text);
    button->set_image(image);
    titleBar_.addQuickAccessButton(button, QtView::QTitleBar::Align::Left);
    return button;
}

// --- Enabling ---

void QtRibbonMenu::setDeviceMenuEnabled(bool enabled) {
    // Each entry is checked for null before use. The quick-access Settings button is switched
    // together with the ribbon's device buttons.
    for (IMenuButton* b : {closeDeviceButton_, settingsButton_, settingsQuickButton_}) {
        if (b) {
            b->set_enabled(enabled);
        }
    }
}

void QtRibbonMenu::setCaptureMenuEnabled(bool enabled) {
    // The quick-access Snap button follows the capture buttons.
    for (IMenuButton* b : {saveImageButton_, saveToSequenceButton_, sequenceSettingsButton_,
                           sequenceTimerButton_, snapQuickButton_}) {
        if (b) {
            b->set_enabled(enabled);
        }
    }
}

void QtRibbonMenu::setViewMenuEnabled(bool enabled) {
    // The quick-access Histogram button follows the view buttons.
    for (IMenuButton* b : {histogramButton_, histogramQuickButton_, rotateLeftButton_,
                           rotateRightButton_, flipHorizontalButton_, flipVerticalButton_,
                           zoomInButton_, zoomOutButton_, filterButton_}) {
        if (b) {
            b->set_enabled(enabled);
        }
    }
    // The zoom list is not in the IMenuButton list above, so it is switched on its own.
    if (zoomButton_) {
        zoomButton_->set_enabled(enabled);
    }
}

void QtRibbonMenu::updateViewMenu(bool vertical_flip, bool horizontal_flip) {
    // Mirrors the current flip state into the checkable flip buttons, each only when it exists.
    if (flipVerticalButton_) {
        flipVerticalButton_->set_checked(vertical_flip);
    }
    if (flipHorizontalButton_) {
        flipHorizontalButton_->set_checked(horizontal_flip);
    }
}

} // namespace app
