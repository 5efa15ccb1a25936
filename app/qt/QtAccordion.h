#pragma once

// The accordion the docks are built from: titled pages that open and close by their header, each
// with a content frame for the property grids.

#include <string>
#include <vector>

#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "app_core/event.h"

class QFrame;
class QVBoxLayout;

namespace app::QtView {

class QtAccordion;
class QtAccordionPage;

// The header of an accordion page: shows the page's title and an arrow, and toggles the page
// when pressed, reporting the toggle as an event with itself as sender.
class QtCategoryButton : public QPushButton, public IViewBase {
public:
    QtCategoryButton(const std::wstring& caption, QTreeWidget* tree, QTreeWidgetItem* page);

    // Pressed while the page was open / closed.
    Event<> eventCollapsed;
    Event<> eventExpanded;

    // The arrow for an open or a closed page.
    void showExpanded(bool expanded);

private:
    void toggle();

    QTreeWidgetItem* page_; // the tree owns it and this button
};

// One collapsible page: a header row with its category button and a content row with a frame,
// into whose vertical layout the docks put their grids. The tree owns the page.
class QtAccordionPage : public QTreeWidgetItem {
public:
    QtAccordionPage(QtAccordion* accordion, const std::wstring& title);
    // Deletes the page's button and content at once, so no widget outlives its page.
    ~QtAccordionPage() override;

    const std::wstring& title() const { return title_; }
    QtCategoryButton* button() const { return button_; }
    QVBoxLayout* content() const { return content_; }
    QFrame* contentFrame() const { return frame_; }
    QTreeWidgetItem* contentItem() const { return contentItem_; }
    // Lays the content out again and gives the content row the summed size of its widgets.
    void updateLayout();

private:
    QtAccordion* accordion_;
    std::wstring title_;
    // Owned by the tree widget, which may delete them before the page when it goes itself.
    QPointer<QtCategoryButton> button_;
    QPointer<QFrame> frame_;
    QVBoxLayout* content_;
    QTreeWidgetItem* contentItem_;
};

// Titled pages stacked vertically, each opened and closed by its header. Several pages may be
// open at once, or (multi-expand off) opening a page by its header closes the pages of other
// titles.
class QtAccordion : public QTreeWidget {
public:
    explicit QtAccordion(QWidget* parent);

    // A new, collapsed page at the bottom. The flag has no effect.
    QtAccordionPage* addPage(const std::wstring& title, bool flag = true);
    // The pages in the order they were added.
    std::vector<QtAccordionPage*> pages() const { return pages_; }
    // The first page with that title; null when there is none.
    QtAccordionPage* findPage(const std::wstring& title) const;
    // Deletes every page with its widgets.
    void clear();

    void setMultiExpandEnabled(bool enabled) { multiExpand_ = enabled; }
    bool multiExpandEnabled() const { return multiExpand_; }

private:
    std::vector<QtAccordionPage*> pages_; // owned by the tree
    bool multiExpand_ = true;
};

} // namespace app::QtView
