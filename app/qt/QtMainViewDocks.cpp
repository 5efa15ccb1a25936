// The main window's settings docks, dialogs and message boxes.
#include <QDockWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtVideoformatFramerateDialog.h"

namespace app {

namespace {

// Creates a Qt object owned by its Qt parent, behind a shared pointer that does not own it:
// controllers can keep and compare it, Qt destroys it with the parent.
template <class T, class Make>
std::shared_ptr<T> create_shared_ptr_for_qobject(Make make) {
    return std::shared_ptr<T>(make(), [](T*) {});
}

} // namespace

template <class Kind, class... Args>
std::shared_ptr<typename Kind::Dock>
QtMainView::add_generic_dock_view(std::shared_ptr<typename Kind::Dock>& slot, Args&&... args) {
    using Dock = typename Kind::Dock;
    if (slot) {
        slot->raise();
        return slot;
    }
    slot = create_shared_ptr_for_qobject<Dock>(
        [&] { return Kind::create(std::forward<Args>(args)..., this); });
    QDockWidget* widget = slot.get();
    slot->onClose += [this, &slot, widget](IViewBase*) {
        if (slot) {
            removeDockView(widget);
            slot.reset();
        }
    };
    addDockView(widget);
    QTimer::singleShot(0, this, [keep = slot] { keep->raise(); });
    return slot;
}

template <class Dock>
void QtMainView::closeFixedDock(std::shared_ptr<Dock>& slot) {
    if (!slot) {
        return;
    }
    const std::shared_ptr<Dock> dock = slot;
    removeDockView(dock.get());
    QtView::closeDock(dock.get());
    slot.reset();
}

// --- Fixed docks ---

std::shared_ptr<IPropertyView> QtMainView::showPropertyView() {
    return add_generic_dock_view<QtView::PropertyDock>(propertyDock_);
}

void QtMainView::closePropertyView() {
    closeFixedDock(propertyDock_);
}

std::shared_ptr<IHistogramSettingsView> QtMainView::showHistogramView() {
    return add_generic_dock_view<QtView::HistogramDock>(histogramDock_);
}

void QtMainView::closeHistogramView() {
    closeFixedDock(histogramDock_);
}

std::shared_ptr<IParameterView> QtMainView::showFilterView() {
    return add_generic_dock_view<QtView::FilterDock>(filterDock_);
}

void QtMainView::closeFilterView() {
    closeFixedDock(filterDock_);
}

std::shared_ptr<ISequenceSettingsView> QtMainView::showSequenceSettingsView(SequenceViewData data) {
    return add_generic_dock_view<QtView::SequenceSettingsDock>(sequenceSettingsDock_, data);
}

void QtMainView::closeSequenceSettingsView() {
    closeFixedDock(sequenceSettingsDock_);
}

std::shared_ptr<ISequenceTimerView> QtMainView::showSequenceTimerView(SequenceTimerData data) {
    return add_generic_dock_view<QtView::SequenceTimerDock>(sequenceTimerDock_, data);
}

void QtMainView::closeSequenceTimerView() {
    closeFixedDock(sequenceTimerDock_);
}

// --- Plug-in docks ---

IPropertyView* QtMainView::showGenericPropertyView(const std::wstring& title) {
    auto* dock = QtView::GenericPropertyDock::create(title, this);
    QDockWidget* widget = dock;
    dock->onClose += [this, widget](IViewBase*) { removeDockView(widget); };
    addDockView(widget);
    QPointer<QDockWidget> guard(widget);
    QTimer::singleShot(0, this, [guard] {
        if (guard) {
            guard->raise();
        }
    });
    return dock;
}

// --- Placing ---

void QtMainView::addDockView(QDockWidget* dock) {
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->installEventFilter(this);
    if (!genericDocks_.empty()) {
        tabifyDockWidget(genericDocks_.back(), dock);
    }
    genericDocks_.push_back(dock);
    updateLiveViewLayout();
}

void QtMainView::removeDockView(QDockWidget* dock) {
    std::erase(genericDocks_, dock);
}

// --- Dialogs ---

std::shared_ptr<IVideoformatFramerateDialog> QtMainView::showVideoformatFramerateDialog() {
    auto dialog = create_shared_ptr_for_qobject<QtView::QtVideoformatFramerateDialog>(
        [this] { return new QtView::QtVideoformatFramerateDialog(this); });
    dialog->show();
    return dialog;
}

void QtMainView::show_open_device_view(std::vector<std::wstring> device_names,
                                       std::function<void(const std::wstring&)> on_chosen) {
    openDeviceView_ = new QOpenDeviceView(this, std::move(device_names));
    openDeviceView_->onDeviceSelected +=
        [this, on_chosen = std::move(on_chosen)](IViewBase*, const std::wstring& name) {
            if (on_chosen) {
                on_chosen(name);
            }
            openDeviceView_ = nullptr;
        };
    openDeviceView_->showDialog();
}

bool QtMainView::update_open_device_view(std::vector<std::wstring> device_names) {
    if (!openDeviceView_) {
        return false;
    }
    openDeviceView_->updateDevices(std::move(device_names));
    return true;
}

// --- Message boxes ---

void QtMainView::showMessageBox(const std::wstring& title, const std::wstring& text,
                                std::shared_ptr<IViewBase>, std::function<void()> callback) {
    QMessageBox box(QMessageBox::Information, QString::fromStdWString(title),
                    QString::fromStdWString(text), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (callback) {
        callback();
    }
}

bool QtMainView::showMessageBoxYesNo(const std::wstring& title, const std::wstring& text) {
    QMessageBox box(QMessageBox::Information, QString::fromStdWString(title),
                    QString::fromStdWString(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace app
