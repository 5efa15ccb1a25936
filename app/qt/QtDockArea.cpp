// The main window's settings docks and their place in the window's left area.
#include "app/qt/QtDockArea.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace app {

// Shows and closes the main window's settings docks, all tabbed into its left area. Each fixed
// dock has a shared_ptr slot. add_generic_dock_view fills the slot on first show, and the dock's
// onClose resets it, so the next show builds a new dock. Plug-in docks are made anew on every
// call. add and remove keep genericDocks_ in opening order, and closeAll walks that list.
QtDockArea::QtDockArea(QMainWindow& window, QObject* filter, std::function<void()> area_changed)
    : window_(window), filter_(filter), areaChanged_(std::move(area_changed)) {}

template <class Kind, class... Args>
std::shared_ptr<typename Kind::Dock>
QtDockArea::add_generic_dock_view(std::shared_ptr<typename Kind::Dock>& slot, Args&&... args) {
    using Dock = typename Kind::Dock;
    // A repeated show raises the existing dock and returns it.
    if (slot) {
        slot->raise();
        return slot;
    }
    slot = QtView::create_shared_ptr_for_qobject<Dock>(
        [&] { return Kind::create(std::forward<Args>(args)..., &window_); });
    QDockWidget* widget = slot.get();
    // Captures the member slot by reference. The check skips docks whose slot closeFixedDock or
    // release already reset.
    slot->onClose += [this, &slot, widget](IViewBase*) {
        if (slot) {
            remove(widget);
            slot.reset();
        }
    };
    add(widget);
    // The raise runs once control is back in the event loop, and the copied shared_ptr keeps the
    // dock alive until then.
    QTimer::singleShot(0, &window_, [keep = slot] { keep->raise(); });
    return slot;
}

template <class Dock>
void QtDockArea::closeFixedDock(std::shared_ptr<Dock>& slot) {
    if (!slot) {
        return;
    }
    // Keeps the dock alive if closing it fires onClose, which resets slot.
    const std::shared_ptr<Dock> dock = slot;
    remove(dock.get());
    QtView::closeDock(dock.get());
    slot.reset();
}

// --- Fixed docks ---

std::shared_ptr<IPropertyView> QtDockArea::showPropertyView() {
    return add_generic_dock_view<QtView::PropertyDock>(propertyDock_);
}

void QtDockArea::closePropertyView() {
    closeFixedDock(propertyDock_);
}

std::shared_ptr<IHistogramSettingsView> QtDockArea::showHistogramView() {
    return add_generic_dock_view<QtView::HistogramDock>(histogramDock_);
}

void QtDockArea::closeHistogramView() {
    closeFixedDock(histogramDock_);
}

std::shared_ptr<IParameterView> QtDockArea::showFilterView() {
    return add_generic_dock_view<QtView::FilterDock>(filterDock_);
}

void QtDockArea::closeFilterView() {
    closeFixedDock(filterDock_);
}

std::shared_ptr<ISequenceSettingsView> QtDockArea::showSequenceSettingsView(SequenceViewData data) {
    return add_generic_dock_view<QtView::SequenceSettingsDock>(sequenceSettingsDock_, data);
}

void QtDockArea::closeSequenceSettingsView() {
    closeFixedDock(sequenceSettingsDock_);
}

std::shared_ptr<ISequenceTimerView> QtDockArea::showSequenceTimerView(SequenceTimerData data) {
    return add_generic_dock_view<QtView::SequenceTimerDock>(sequenceTimerDock_, data);
}

void QtDockArea::closeSequenceTimerView() {
    closeFixedDock(sequenceTimerDock_);
}

// --- Plug-in docks ---

IPropertyView* QtDockArea::showGenericPropertyView(const std::wstring& title) {
    auto* dock = QtView::GenericPropertyDock::create(title, &window_);
    QDockWidget* widget = dock;
    dock->onClose += [this, widget](IViewBase*) { remove(widget); };
    add(widget);
    // Only the window owns this dock, so the deferred raise is guarded: a destroyed dock leaves
    // guard null.
    QPointer<QDockWidget> guard(widget);
    QTimer::singleShot(0, &window_, [guard] {
        if (guard) {
            guard->raise();
        }
    });
    return dock;
}

// --- Placing ---

void QtDockArea::add(QDockWidget* dock) {
    // Each dock is tabbed behind the last dock still listed, and areaChanged_ runs only after the
    // dock is placed and filtered.
    window_.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->installEventFilter(filter_);
    if (!genericDocks_.empty()) {
        window_.tabifyDockWidget(genericDocks_.back(), dock);
    }
    genericDocks_.push_back(dock);
    areaChanged_();
}

void QtDockArea::remove(QDockWidget* dock) {
    // Erases every equal entry; an unknown pointer changes nothing.
    std::erase(genericDocks_, dock);
}

void QtDockArea::closeAll() {
    closeHistogramView();
    closeSequenceTimerView();
    closeSequenceSettingsView();
    closePropertyView();
    // The filter dock and the plug-ins' docks, once each, in the order they were opened.
    const std::vector<QDockWidget*> remaining = genericDocks_;
    for (QDockWidget* dock : remaining) {
        dock->close();
    }
    genericDocks_.clear();
}

void QtDockArea::release() {
    propertyDock_.reset();
    histogramDock_.reset();
    filterDock_.reset();
    sequenceSettingsDock_.reset();
    sequenceTimerDock_.reset();
    genericDocks_.clear();
}

} // namespace app
