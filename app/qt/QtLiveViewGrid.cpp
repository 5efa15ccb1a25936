// The grid of live views in the main window's central widget.
#include "app/qt/QtLiveViewGrid.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>

#include "app/qt/QtLiveView.h"

namespace app {

namespace {

// The aspect ratio the grid's cells should come closest to.
constexpr float targetCellAspect = 1.33f;

} // namespace

QtLiveViewGrid::QtLiveViewGrid(QWidget* area) : area_(area), gridLayout_(new QGridLayout(area)) {
    gridLayout_->setSpacing(6);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
}

void QtLiveViewGrid::add(std::shared_ptr<QtLiveView> view) {
    liveViews_.push_back(std::move(view));
    arrange();
}

void QtLiveViewGrid::remove(const ILiveView* view) {
    std::erase_if(liveViews_, [view](const std::shared_ptr<QtLiveView>& entry) {
        return static_cast<const ILiveView*>(entry.get()) == view;
    });
    arrange();
}

void QtLiveViewGrid::release() {
    for (auto& view : liveViews_) {
        if (view.use_count() > 1) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    liveViews_.clear();
}

void QtLiveViewGrid::arrange() {
    const int n = static_cast<int>(liveViews_.size());
    const int width = area_->width();
    const int height = area_->height();

    float best = 9999.0f;
    int rows = 0;
    int columns = 0;
    // Tries every shape of i rows by j columns with n or n + 1 cells and keeps the one whose cells
    // come closest to targetCellAspect; on a tie the earlier shape, with fewer rows, stays.
    // Example: three views in an 800×300 area give 1×3 (cells 266×300, score 0.44), 1×4 (0.66),
    // 2×2 (1.34) and 3×1 (6.67), so one row of three columns wins.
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

    // Only widget items count; other layout items are never placed or removed here.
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
    // Backwards, so that takeAt leaves the indices still to visit unchanged; deleting the item
    // leaves its widget alive.
    for (int i = gridLayout_->count() - 1; i >= 0; --i) {
        QLayoutItem* item = gridLayout_->itemAt(i);
        if (item->widget()) {
            gridLayout_->takeAt(i);
            delete item;
        }
    }
    // A lone view takes cell (0, 0) whatever shape won.
    if (n == 1) {
        gridLayout_->addWidget(liveViews_.front().get(), 0, 0, 1, 1);
        return;
    }
    // Reached with no views, or when no shape scored, e.g. an area of height 0: the layout stays
    // empty.
    if (rows == 0 || columns == 0) {
        return;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Row-major order: views fill each row left to right, so the one empty cell, if any,
            // ends the last row.
            const int index = r * columns + c;
            if (index >= n) {
                continue;
            }
            gridLayout_->addWidget(liveViews_[static_cast<std::size_t>(index)].get(), r, c, 1, 1);
        }
    }
}

} // namespace app
