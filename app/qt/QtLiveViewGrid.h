// The grid of live views in the main window's central widget: the views in the order they were
// added and their arrangement in rows and columns.
#pragma once

#include <memory>
#include <vector>

class QGridLayout;
class QWidget;

namespace app {

class ILiveView;
class QtLiveView;

// Places the views in the grid whose cells come closest to a 4:3 aspect, with at most one cell
// left empty. The area and the layout belong to the window. GUI thread only.
class QtLiveViewGrid {
public:
    // Lays the grid out on `area` (spacing 6, no margins).
    explicit QtLiveViewGrid(QWidget* area);
    QtLiveViewGrid(const QtLiveViewGrid&) = delete;
    QtLiveViewGrid& operator=(const QtLiveViewGrid&) = delete;

    void add(std::shared_ptr<QtLiveView> view);
    void remove(const ILiveView* view);
    // Recomputes the grid's shape for the area's current size; the layout is rebuilt only when
    // the shape or the number of placed views changed.
    void arrange();
    // A view still shared by a controller leaves the widget tree, so that only its last owner
    // destroys it; the grid lets go of all views.
    void release();

    const std::vector<std::shared_ptr<QtLiveView>>& views() const { return liveViews_; }
    QGridLayout* layout() const { return gridLayout_; }
    int columns() const { return gridColumns_; }
    int rows() const { return gridRows_; }

private:
    QWidget* area_;
    QGridLayout* gridLayout_;
    std::vector<std::shared_ptr<QtLiveView>> liveViews_;
    int gridColumns_ = 0;
    int gridRows_ = 0;
};

} // namespace app
