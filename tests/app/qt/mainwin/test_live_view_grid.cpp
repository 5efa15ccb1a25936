// The grid of live views on its own, on a plain widget: the shape it picks for the area's size
// and the cells the views get after one of them leaves.
#include "app/qt/QtLiveViewGrid.h"

#include <memory>
#include <vector>

#include <QGridLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/qt/QtLiveView.h"

namespace {

class LiveViewGrid : public ::testing::Test {
protected:
    std::shared_ptr<app::QtLiveView> addView() {
        auto view = std::make_shared<app::QtLiveView>(&area);
        grid.add(view);
        return view;
    }
    QPoint cellOf(const std::shared_ptr<app::QtLiveView>& view) {
        const int index = grid.layout()->indexOf(view.get());
        if (index < 0) {
            return {-1, -1};
        }
        int row = 0, column = 0, rows = 0, columns = 0;
        grid.layout()->getItemPosition(index, &row, &column, &rows, &columns);
        return {column, row};
    }

    QWidget area;
    app::QtLiveViewGrid grid{&area};
};

TEST_F(LiveViewGrid, TheShapeWhoseCellsComeClosestToFourToThreeWins) {
    struct Case {
        int views;
        int width;
        int height;
        int rows;
        int columns;
    };
    const std::vector<Case> cases = {
        {1, 1000, 600, 1, 1},
        {2, 1000, 600, 1, 2},
        // A tall area stacks two views.
        {2, 600, 1000, 2, 1},
        // Four cells for three views beat a row of three.
        {3, 1000, 600, 2, 2},
        {4, 1000, 600, 2, 2},
        // Six cells for five views take part, nine do not.
        {5, 1000, 600, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.views) + " views in " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        QWidget caseArea;
        caseArea.resize(c.width, c.height);
        app::QtLiveViewGrid caseGrid(&caseArea);
        std::vector<std::shared_ptr<app::QtLiveView>> views;
        for (int i = 0; i < c.views; ++i) {
            views.push_back(std::make_shared<app::QtLiveView>(&caseArea));
            caseGrid.add(views.back());
        }
        EXPECT_EQ(caseGrid.rows(), c.rows);
        EXPECT_EQ(caseGrid.columns(), c.columns);
        int placed = 0;
        for (int i = 0; i < caseGrid.layout()->count(); ++i) {
            placed += caseGrid.layout()->itemAt(i)->widget() ? 1 : 0;
        }
        EXPECT_EQ(placed, c.views);
        caseGrid.release();
    }
}

TEST_F(LiveViewGrid, TheViewsLeftAfterARemovalMoveUpInTheirOrder) {
    area.resize(1000, 600);
    auto a = addView();
    auto b = addView();
    auto c = addView();
    ASSERT_EQ(cellOf(c), QPoint(0, 1));
    grid.remove(a.get());
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.columns(), 2);
    EXPECT_EQ(cellOf(a), QPoint(-1, -1));
    EXPECT_EQ(cellOf(b), QPoint(0, 0));
    EXPECT_EQ(cellOf(c), QPoint(1, 0));
    ASSERT_EQ(grid.views().size(), 2u);
    EXPECT_EQ(grid.views()[0], b);
    grid.release();
}

} // namespace
