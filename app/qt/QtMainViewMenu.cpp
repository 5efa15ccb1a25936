// The main window's menu operations, which forward to its ribbon.
#include "app/qt/QtMainView.h"
#include "app/qt/QtRibbonMenu.h"

namespace app {

// Every method here passes its arguments unchanged to the ribbon menu menu_ and returns its
// result. The window adds no checks, so menu_ decides what happens with unknown tabs, groups or
// keys.
IMenuButton* QtMainView::addQickAccessButton(const std::wstring& text, const std::wstring& image) {
    return menu_->addQickAccessButton(text, image);
}

IMenuButton* QtMainView::addQickAccessButton(const std::wstring& text, const std::wstring& image,
                                             QtView::QTitleBar::Align side) {
    // This overload also passes the title-bar side the button goes on.
    return menu_->addQickAccessButton(text, image, side);
}

IMenuListButton* QtMainView::addQickAccessListbutton(const std::wstring& text,
                                                     const std::wstring& image) {
    return menu_->addQickAccessListbutton(text, image);
}

// The narrow-string and wide-string overloads are each forwarded as is; no conversion happens
// here.
IMenuListButton* QtMainView::addMenuListbutton(const char* tab, const char* group,
                                               const char* text) {
    return menu_->addMenuListbutton(tab, group, text);
}

IMenuListButton* QtMainView::addMenuListbutton(const std::wstring& tab, const std::wstring& group,
                                               const std::wstring& text) {
    return menu_->addMenuListbutton(tab, group, text);
}

IMenuButton* QtMainView::addMenuButton(const std::wstring& tab, const std::wstring& group,
                                       const std::wstring& text) {
    return menu_->addMenuButton(tab, group, text);
}

void QtMainView::removeMenuButton(const std::wstring& tab, const std::wstring& group,
                                  const std::wstring& text) {
    // Removal goes by the same tab, group and text triple that addMenuButton took.
    menu_->removeMenuButton(tab, group, text);
}

IViewBase* QtMainView::findMenuItem(const std::wstring& key) {
    return menu_->findMenuItem(key);
}

void QtMainView::setCaptureMenuEnabled(bool enabled) {
    menu_->setCaptureMenuEnabled(enabled);
}

void QtMainView::setViewMenuEnabled(bool enabled) {
    menu_->setViewMenuEnabled(enabled);
}

void QtMainView::setDeviceMenuEnabled(bool enabled) {
    menu_->setDeviceMenuEnabled(enabled);
}

void QtMainView::updateViewMenu(bool vertical_flip, bool horizontal_flip) {
    // Both flip states reach the ribbon together, in one call.
    menu_->updateViewMenu(vertical_flip, horizontal_flip);
}

void QtMainView::onZoomChanged(const std::wstring& entry) {
    menu_->onZoomChanged(entry);
}

// Both accessors are const and hand out the ribbon's own widgets.
QtGui::Ribbon* QtMainView::ribbon() const {
    return menu_->ribbon();
}

QDockWidget* QtMainView::ribbonDock() const {
    return menu_->ribbonDock();
}

} // namespace app
