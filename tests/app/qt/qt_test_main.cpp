// The suite's main: Qt's offscreen platform, the program's own widget font and one QApplication
// for every test.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "app/qt/QtProgramFont.h"
#include "resource_folder.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Row and dock sizes follow the font: the shipped one, not whatever the machine prefers.
    app::QtView::useProgramFont(build_data_folder());
    return RUN_ALL_TESTS();
}
