// The main window's dialogs and message boxes, and its dock operations, which forward to its dock
// area.
#include <QDockWidget>

#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QtDockArea.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMessageBox.h"
#include "app/qt/QtVideoformatFramerateDialog.h"

namespace app {

// --- Docks ---

std::shared_ptr<IPropertyView> QtMainView::showPropertyView() {
    // Each show and close here passes straight to the dock area docks_ and returns its result. The
    // window keeps no record of which docks are open, so the dock area decides what repeated or
    // unmatched calls do.
    return docks_->showPropertyView();
}

void QtMainView::closePropertyView() {
    docks_->closePropertyView();
}

std::shared_ptr<IHistogramSettingsView> QtMainView::showHistogramView() {
    return docks_->showHistogramView();
}

void QtMainView::closeHistogramView() {
    docks_->closeHistogramView();
}

std::shared_ptr<IParameterView> QtMainView::showFilterView() {
    return docks_->showFilterView();
}

void QtMainView::closeFilterView() {
    docks_->closeFilterView();
}

std::shared_ptr<ISequenceSettingsView> QtMainView::showSequenceSettingsView(SequenceViewData data) {
    // The settings arrive by value and are moved on, so the dock area receives them without
    // another copy.
    return docks_->showSequenceSettingsView(std::move(data));
}

void QtMainView::closeSequenceSettingsView() {
    docks_->closeSequenceSettingsView();
}

std::shared_ptr<ISequenceTimerView> QtMainView::showSequenceTimerView(SequenceTimerData data) {
    return docks_->showSequenceTimerView(std::move(data));
}

void QtMainView::closeSequenceTimerView() {
    docks_->closeSequenceTimerView();
}

// Unlike the other show methods, this one yields a plain pointer, passed on exactly as the dock
// area returns it.
IPropertyView* QtMainView::showGenericPropertyView(const std::wstring& title) {
    return docks_->showGenericPropertyView(title);
}

void QtMainView::addDockView(QDockWidget* dock) {
    docks_->add(dock);
}

void QtMainView::removeDockView(QDockWidget* dock) {
    docks_->remove(dock);
}

// --- Dialogs ---

std::shared_ptr<IVideoformatFramerateDialog> QtMainView::showVideoformatFramerateDialog() {
    // The dialog's Qt parent is the window and the share's deleter does nothing, so dropping the
    // last share leaves the dialog alive; Qt destroys it with the window.
    auto dialog = QtView::create_shared_ptr_for_qobject<QtView::QtVideoformatFramerateDialog>(
        [this] { return new QtView::QtVideoformatFramerateDialog(this); });
    // show() returns at once, so the caller receives the dialog while it is still open.
    dialog->show();
    return dialog;
}

void QtMainView::show_open_device_view(std::vector<std::wstring> device_names,
                                       std::function<void(const std::wstring&)> on_chosen) {
    // Each call builds a new view and overwrites openDeviceView_; the window owns the widget as
    // its Qt parent.
    openDeviceView_ = new QOpenDeviceView(this, std::move(device_names));
    openDeviceView_->onDeviceSelected +=
        [this, on_chosen = std::move(on_chosen)](IViewBase*, const std::wstring& name) {
            // An empty callback is skipped, since calling an empty std::function throws.
            if (on_chosen) {
                on_chosen(name);
            }
            // Clearing the pointer after a choice makes update_open_device_view return false from
            // then on.
            openDeviceView_ = nullptr;
        };
    openDeviceView_->showDialog();
}

bool QtMainView::update_open_device_view(std::vector<std::wstring> device_names) {
    // False tells the caller the list went nowhere: either no view was shown yet, or a device was
    // already chosen.
    if (!openDeviceView_) {
        return false;
    }
    openDeviceView_->updateDevices(std::move(device_names));
    return true;
}

// --- Message boxes ---

// Both boxes are modal to the window and placed over it, inside it and inside the screen.

void QtMainView::showMessageBox(const std::wstring& title, const std::wstring& text,
                                std::shared_ptr<IViewBase>, std::function<void()> callback) {
    QtView::QtMessageBox box(QMessageBox::Information, QString::fromStdWString(title),
                             QString::fromStdWString(text), QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    // exec() blocks until the box closes, so the callback runs only afterwards.
    box.exec();
    if (callback) {
        callback();
    }
}

bool QtMainView::showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) {
    QtView::QtMessageBox box(QMessageBox::Information, QString::fromStdWString(title),
                             QString::fromStdWString(text), QMessageBox::Yes | QMessageBox::No,
                             this);
    // With No as both default and escape button, Enter, Esc and the title-bar close all answer No;
    // only an explicit Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace app
