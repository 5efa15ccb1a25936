// The main window's live views: creating them, adding and removing them in the grid, and the
// selection.
#include <QGridLayout>
#include <QPointer>

#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"

namespace app {

std::shared_ptr<ILiveView> QtMainView::create_live_view(const std::wstring& id) {
    auto* widget = new QtLiveView(centralWidget_);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setObjectName(QStringLiteral("LiveView_") + QString::fromStdWString(id));
    // Normally the last share is dropped before Qt would destroy the widget with the window;
    // should Qt have destroyed it first, the share only lets go.
    QPointer<QtLiveView> guard(widget);
    return std::shared_ptr<QtLiveView>(widget, [guard](QtLiveView*) { delete guard.data(); });
}

void QtMainView::addLiveView(std::shared_ptr<ILiveView> view) {
    auto live = std::dynamic_pointer_cast<QtLiveView>(view);
    if (!live) {
        return;
    }
    // A view that was removed before is shown again.
    if (live->isHidden() && live->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        live->show();
    }
    live->installEventFilter(this);
    live->press_callback = [this](QtLiveView* pressed) { selectLiveView(pressed); };
    grid_->add(live);
    selectedLiveView_ = grid_->views().back().get();
    onSelectedLiveViewChanged(selectedLiveView_);
}

void QtMainView::selectLiveView(QtLiveView* view) {
    if (view) {
        if (selectedLiveView_ == view) {
            return;
        }
        selectedLiveView_ = view;
        onSelectedLiveViewChanged(view);
        return;
    }
    if (!selectedLiveView_) {
        return;
    }
    selectedLiveView_ = nullptr;
    onSelectedLiveViewChanged(nullptr);
}

void QtMainView::removeLiveView(std::shared_ptr<ILiveView> view) {
    const ILiveView* target = view.get();
    // A view still shared by its controller must not linger where its cell was.
    if (auto* widget = dynamic_cast<QWidget*>(view.get())) {
        widget->hide();
    }
    grid_->remove(target);
    selectedLiveView_ = grid_->views().empty() ? nullptr : grid_->views().back().get();
    onSelectedLiveViewChanged(selectedLiveView_);
}

std::vector<zor_imagesource::DeviceID> QtMainView::liveViewIDs() {
    std::vector<zor_imagesource::DeviceID> ids;
    ids.reserve(grid_->views().size());
    for (const auto& view : grid_->views()) {
        ids.push_back(view->deviceID);
    }
    return ids;
}

void QtMainView::updateLiveViewLayout() {
    grid_->arrange();
}

} // namespace app
