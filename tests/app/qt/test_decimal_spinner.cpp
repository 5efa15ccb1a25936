// The exposure row's number field: which texts may be typed, and when typed text is reported.
#include "app/qt/QtDecimalSpinner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "qt_test_support.h"

namespace {

using app::QtView::QtDecimalSpinner;
using app_test::Recorder;

// An empty text, "1/" and "/500" all count as Acceptable. A lone "/", two slashes, a decimal
// before the slash and letters are Invalid.
TEST(ExpValidator, Table) {
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"", QValidator::Acceptable},      {"0.5", QValidator::Acceptable},
        {"2", QValidator::Acceptable},     {"1e-3", QValidator::Acceptable},
        {"1/500", QValidator::Acceptable}, {"1/", QValidator::Acceptable},
        {"/500", QValidator::Acceptable},  {"/", QValidator::Invalid},
        {"1/2/3", QValidator::Invalid},    {"1.5/2", QValidator::Invalid},
        {"1/x", QValidator::Invalid},      {"abc", QValidator::Invalid},
    };
    // validateText is static, so the table needs no spinner. c.text is streamed on failure to name
    // the failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(QtDecimalSpinner::ExpValidator::validateText(QString::fromLatin1(c.text)),
                  c.state)
            << c.text;
    }
}

// A shown spinner with the suffix " sec", the text "0.100000" at position 10, focused.
class SpinnerTest : public ::testing::Test {
protected:
    // The text "0.100000" and the position 10 are set independently through setTextAndPosition.
    // The range 0 to 100 leaves room for stepping.
    void SetUp() override {
        spinner.setRange(0, 100);
        spinner.setSuffix(QStringLiteral(" sec"));
        spinner.setTextAndPosition(L"0.100000", 10);
        spinner.show();
        spinner.setFocus();
        // Making the spinner the active window lets the key clicks and focus changes of the tests
        // reach it.
        QApplication::setActiveWindow(&spinner);
    }
    // Selecting everything first makes the typed keys replace the whole text.
    void typeAfterSelectingAll(const char* text) {
        spinner.lineEdit()->selectAll();
        QTest::keyClicks(&spinner, text);
    }

    QtDecimalSpinner spinner{nullptr};
    // The recorder is declared after spinner, so it can subscribe to the spinner's event in its
    // initializer.
    Recorder<std::wstring> typed{spinner.eventTextChanged};
};

TEST_F(SpinnerTest, ShowsTheOwnersTextWithTheSuffix) {
    EXPECT_EQ(spinner.lineEdit()->text(), QStringLiteral("0.100000 sec"));
    EXPECT_EQ(spinner.value(), 10);
    // The field's own interpretation of typed text never moves the position.
    typeAfterSelectingAll("77");
    spinner.interpretText();
    EXPECT_EQ(spinner.value(), 10);
}

TEST_F(SpinnerTest, ReturnReportsOnceAndLeavingAfterwardsNothing) {
    typeAfterSelectingAll("1/250");
    EXPECT_EQ(typed.count(), 0u);
    QTest::keyClick(&spinner, Qt::Key_Return);
    ASSERT_EQ(typed.count(), 1u);
    EXPECT_EQ(std::get<0>(typed.calls[0]), L"1/250");
    // The spinner reports with a null sender.
    EXPECT_EQ(typed.senders[0], nullptr);
    // After Return has already reported the text, leaving the field adds no second report.
    spinner.clearFocus();
    EXPECT_EQ(typed.count(), 1u);
}

TEST_F(SpinnerTest, LeavingTheFieldReportsTheTypedText) {
    typeAfterSelectingAll("1/250");
    spinner.clearFocus();
    ASSERT_EQ(typed.count(), 1u);
    EXPECT_EQ(std::get<0>(typed.calls[0]), L"1/250");
}

TEST_F(SpinnerTest, AKeyAfterTypingTakesTheTextSoLeavingReportsNothing) {
    typeAfterSelectingAll("1/250");
    QTest::keyClick(&spinner, Qt::Key_Left);
    spinner.clearFocus();
    EXPECT_EQ(typed.count(), 0u);
}

// "0,5" is reported as "0.5", so the receiver gets a point whatever separator was typed.
TEST_F(SpinnerTest, ADecimalCommaIsReportedAsAPoint) {
    typeAfterSelectingAll("0,5");
    QTest::keyClick(&spinner, Qt::Key_Enter);
    ASSERT_EQ(typed.count(), 1u);
    EXPECT_EQ(std::get<0>(typed.calls[0]), L"0.5");
}

// Each refused key is dropped on its own. From "1/2/3" only the second slash is refused, leaving
// "1/23". In "abc" every key is refused, so the previous text stays even though it was selected.
TEST_F(SpinnerTest, RefusedKeysLeaveTheText) {
    typeAfterSelectingAll("1/2/3");
    EXPECT_EQ(spinner.cleanText(), QStringLiteral("1/23"));
    typeAfterSelectingAll("abc");
    EXPECT_EQ(spinner.cleanText(), QStringLiteral("1/23"));
}

TEST_F(SpinnerTest, ArrowKeysStepThePositionNotTheText) {
    int stepped = -1;
    QObject::connect(&spinner, qOverload<int>(&QSpinBox::valueChanged),
                     [&stepped](int v) { stepped = v; });
    QTest::keyClick(&spinner, Qt::Key_Up);
    EXPECT_EQ(stepped, 11);
    EXPECT_EQ(spinner.value(), 11);
    EXPECT_EQ(spinner.lineEdit()->text(), QStringLiteral("0.100000 sec"));
}

} // namespace
