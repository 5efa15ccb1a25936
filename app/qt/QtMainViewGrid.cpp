// The grid of live views in the main window's central widget.
#include <cmath>

#include <QGridLayout>
#include <QPointer>

#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"

namespace app {

namespace {

// The aspect ratio the grid's cells should come closest to.
constexpr float targetCellAspect = 1.33f;

} // namespace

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
    liveViews_.push_back(live);
    updateLiveViewLayout();
    selectedLiveView_ = liveViews_.back().get();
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
    std::erase_if(liveViews_, [target](const std::shared_ptr<QtLiveView>& entry) {
        return static_cast<const ILiveView*>(entry.get()) == target;
    });
    updateLiveViewLayout();
    selectedLiveView_ = liveViews_.empty() ? nullptr : liveViews_.back().get();
    onSelectedLiveViewChanged(selectedLiveView_);
}

std::vector<zor_imagesource::DeviceID> QtMainView::liveViewIDs() {
    std::vector<zor_imagesource::DeviceID> ids;
    ids.reserve(liveViews_.size());
    for (const auto& view : liveViews_) {
        ids.push_back(view->deviceID);
    }
    return ids;
}

void QtMainView::updateLiveViewLayout() {
    const int n = static_cast<int>(liveViews_.size());
    const int width = centralWidget_->width();
    const int height = centralWidget_->height();

    float best = 9999.0f;
    int rows = 0;
    int columns = 0;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (i * j < n) {
                continue;
            }
            if (i * j > n + 1) {
                break;
            }
            const float cellWidth = std::floor(static_cast<float>(width) / static_cast<float>(j));
            const float cellHeight = std::floor(static_cast<float>(height) / static_cast<float>(i));
            const float score = std::fabs(targetCellAspect - cellWidth / cellHeight);
            // A cell of height 0 never wins: its score is infinite or not a number.
            if (score < best) {
                best = score;
                rows = i;
                columns = j;
            }
        }
    }

    int placed = 0;
    for (int i = 0; i < gridLayout_->count(); ++i) {
        if (gridLayout_->itemAt(i)->widget()) {
            ++placed;
        }
    }
    if (placed == n && columns == gridColumns_ && rows == gridRows_) {
        return;
    }

    gridColumns_ = columns;
    gridRows_ = rows;
    for (int i = gridLayout_->count() - 1; i >= 0; --i) {
        QLayoutItem* item = gridLayout_->itemAt(i);
        if (item->widget()) {
            gridLayout_->takeAt(i);
            delete item;
        }
    }
    if (n == 1) {
        gridLayout_->addWidget(liveViews_.front().get(), 0, 0, 1, 1);
        return;
    }
    if (rows == 0 || columns == 0) {
        return;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int index = r * columns + c;
            if (index >= n) {
                continue;
            }
            gridLayout_->addWidget(liveViews_[static_cast<std::size_t>(index)].get(), r, c, 1, 1);
        }
    }
}

} // namespace app
