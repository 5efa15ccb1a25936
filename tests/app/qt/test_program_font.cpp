// The widgets' font is the one the program ships, whatever the machine's fonts are.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

#include "app/qt/QtProgramFont.h"
#include "resource_folder.h"
#include "temp_folder.h"

namespace {

// Restores the application font the suite's main set, whatever a test does to it.
class ProgramFontTest : public ::testing::Test {
protected:
    void TearDown() override { QApplication::setFont(saved_); }

private:
    QFont saved_ = QApplication::font();
};

TEST_F(ProgramFontTest, WidgetsUseTheShippedSansSerif) {
    ASSERT_TRUE(app::QtView::useProgramFont(build_data_folder()));
    QLabel label(QStringLiteral("Pixels per unit"));
    const QFontInfo used(label.font());
    EXPECT_EQ(used.family(), QStringLiteral("Liberation Sans")) << "resolved, not merely asked for";
    EXPECT_FALSE(used.fixedPitch());
    EXPECT_EQ(used.pointSize(), app::QtView::program_font_point_size);
}

TEST_F(ProgramFontTest, AMissingFontFileKeepsTheFontThereWas) {
    TempFolder empty;
    QApplication::setFont(QFont(QStringLiteral("Open Sans"), 11));
    EXPECT_FALSE(app::QtView::useProgramFont(empty.path()));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Open Sans"));
    EXPECT_EQ(QApplication::font().pointSize(), 11);
}

} // namespace
