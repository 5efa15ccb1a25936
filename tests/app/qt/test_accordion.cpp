// The accordion: pages opened and closed by their buttons, exclusive opening, layout of a page.
#include "app/qt/QtAccordion.h"

#include <QFrame>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "fake_qt_context.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

// context is declared before accordion, so it exists when the accordion is built and is destroyed
// after it. Each test gets a fresh pair.
class AccordionTest : public ::testing::Test {
protected:
    // Presses a page's button as the user does.
    static void press(QtAccordionPage* page) { emit page->button()->pressed(); }

    app_test::ScopedQtContext context;
    QtAccordion accordion{nullptr};
};

// Even with true as the second argument, addPage leaves both pages collapsed; only the presses
// open them.
TEST_F(AccordionTest, SeveralPagesOpenByDefault) {
    EXPECT_TRUE(accordion.multiExpandEnabled());
    QtAccordionPage* a = accordion.addPage(L"A", true);
    QtAccordionPage* b = accordion.addPage(L"B", false);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_FALSE(b->isExpanded());
    press(a);
    press(b);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(accordion.pages(), (std::vector<QtAccordionPage*>{a, b}));
}

// With multi-expand off, opening a page collapses the pages of other titles but not those sharing
// its title, so both "General" pages can stay open together.
TEST_F(AccordionTest, ExclusiveOpeningClosesOtherTitlesOnly) {
    accordion.setMultiExpandEnabled(false);
    QtAccordionPage* a = accordion.addPage(L"A");
    QtAccordionPage* general1 = accordion.addPage(L"General");
    QtAccordionPage* general2 = accordion.addPage(L"General");
    Recorder<> expanded(general1->button()->eventExpanded);
    Recorder<> collapsed(general1->button()->eventCollapsed);

    press(a);
    press(general2);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_TRUE(general2->isExpanded());
    press(general1);
    EXPECT_TRUE(general1->isExpanded());
    EXPECT_TRUE(general2->isExpanded()) << "a page of the same title stays open";
    // Only general1's button is recorded, so three presses give one expansion. The sender is the
    // button itself.
    EXPECT_EQ(expanded.count(), 1u);
    EXPECT_EQ(expanded.senders[0], static_cast<app::IViewBase*>(general1->button()));

    press(general1);
    EXPECT_FALSE(general1->isExpanded());
    EXPECT_EQ(collapsed.count(), 1u);
}

TEST_F(AccordionTest, ArrowsFollowEveryExpansion) {
    QtAccordionPage* a = accordion.addPage(L"A");
    // pixmapRequests keeps every picture name asked of the context, so its last entry tells which
    // arrow was set most recently.
    const auto& requests = context.context->pixmapRequests;
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), L"arrow-left.png");
    EXPECT_FALSE(a->button()->icon().isNull()) << "the arrows ship in the data folder";
    accordion.expandItem(a); // not through the button: no event, but the arrow
    EXPECT_EQ(requests.back(), L"arrow-down.png");
    accordion.collapseItem(a);
    EXPECT_EQ(requests.back(), L"arrow-left.png");
}

// The size hint adds up both dimensions: width 200 + 200 = 400 and height 40 + 60 = 100.
TEST_F(AccordionTest, PageLayoutSumsItsWidgets) {
    QtAccordionPage* page = accordion.addPage(L"A");
    auto* first = new QFrame;
    auto* second = new QFrame;
    page->content()->addWidget(first);
    page->content()->addWidget(second);
    first->resize(200, 40);
    second->resize(200, 60);
    page->updateLayout();
    EXPECT_EQ(page->contentItem()->sizeHint(0), QSize(400, 100));
}

// A QPointer turns null when its object is deleted, so these checks show that clear deleted the
// content frame and the button rather than only detaching them.
TEST_F(AccordionTest, ClearDeletesPagesAndTheirWidgets) {
    QtAccordionPage* page = accordion.addPage(L"A");
    QPointer<QFrame> content = new QFrame;
    page->content()->addWidget(content);
    QPointer<QtCategoryButton> button = page->button();
    accordion.clear();
    EXPECT_TRUE(accordion.pages().empty());
    EXPECT_TRUE(content.isNull());
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(accordion.topLevelItemCount(), 0);
}

// With set_context(nullptr), addPage runs without any context and the icon stays null. none's
// context is put back before none and the fixture's context are torn down.
TEST_F(AccordionTest, WorksWithoutPictures) {
    app_test::ScopedQtContext none;
    application::set_context(nullptr);
    QtAccordionPage* page = accordion.addPage(L"A");
    EXPECT_TRUE(page->button()->icon().isNull());
    application::set_context(none.context);
}

} // namespace
