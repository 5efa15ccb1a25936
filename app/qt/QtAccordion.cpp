// The accordion's header buttons, pages and page list: opening and closing pages and sizing
// their content rows.

#include "app/qt/QtAccordion.h"

#include <QFrame>
#include <QVBoxLayout>

#include "app/qt/QtPixmaps.h"
#include "app/qt/QtSlotGuard.h"

namespace app::QtView {

namespace {

QIcon arrowIcon(bool expanded) {
    // Down arrow for an open page, left arrow for a closed one.
    return QIcon(loadPixmap(expanded ? L"arrow-down.png" : L"arrow-left.png"));
}

void showArrow(QTreeWidgetItem* item, bool expanded) {
    // Content rows are plain items, not pages, so only headers change their arrow.
    auto* page = dynamic_cast<QtAccordionPage*>(item);
    if (page && page->button()) {
        page->button()->showExpanded(expanded);
    }
}

} // namespace

// --- QtCategoryButton -----------------------------------------------------------------------

QtCategoryButton::QtCategoryButton(const std::wstring& caption, QTreeWidget* tree,
                                   QTreeWidgetItem* page)
    : QPushButton(QString::fromStdWString(caption), tree), page_(page) {
    setStyleSheet(QStringLiteral("QPushButton { background-color: #252526;text-align: "
                                 "left;padding-left: 4px;border: none;}"));
    showExpanded(false);
    setMinimumHeight(28);
    // Reacts on press, not on release, so the page opens as soon as the button goes down.
    connect(this, &QPushButton::pressed, this, guarded("QtCategoryButton", [this] { toggle(); }));
}

void QtCategoryButton::showExpanded(bool expanded) {
    setIcon(arrowIcon(expanded));
}

void QtCategoryButton::toggle() {
    QTreeWidget* tree = page_->treeWidget();
    // A page not in a tree cannot open, but eventExpanded is still raised.
    if (!tree) {
        eventExpanded(this);
        return;
    }
    if (page_->isExpanded()) {
        tree->collapseItem(page_);
        eventCollapsed(this);
    } else {
        tree->expandItem(page_);
        eventExpanded(this);
    }
}

// --- QtAccordionPage ------------------------------------------------------------------------

QtAccordionPage::QtAccordionPage(QtAccordion* accordion, const std::wstring& title)
    : accordion_(accordion), title_(title), button_(new QtCategoryButton(title, accordion, this)) {
    button_->eventExpanded += [this](IViewBase*) {
        // Opening a page by its header closes the pages of other titles.
        if (accordion_->multiExpandEnabled()) {
            return;
        }
        for (QtAccordionPage* page : accordion_->pages()) {
            if (page->title() != title_) {
                // collapseItem raises itemCollapsed, whose handler turns that page's arrow back to
                // closed.
                accordion_->collapseItem(page);
            }
        }
    };
    // The page must be in the tree before setItemWidget can put the header button on it.
    accordion->addTopLevelItem(this);
    accordion->setItemWidget(this, 0, button_);

    frame_ = new QFrame(accordion);
    frame_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    content_ = new QVBoxLayout(frame_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);

    contentItem_ = new QTreeWidgetItem();
    // Without ItemIsEnabled the content row cannot be selected or clicked as a row; only its
    // widgets react.
    contentItem_->setFlags(contentItem_->flags() & ~Qt::ItemIsEnabled);
    addChild(contentItem_);
    accordion->setItemWidget(contentItem_, 0, frame_);
}

QtAccordionPage::~QtAccordionPage() {
    // QPointer yields null once the tree has deleted the widget, and deleting null does nothing,
    // so neither order of teardown deletes twice.
    delete button_.data();
    delete frame_.data();
}

void QtAccordionPage::updateLayout() {
    // Widths and heights are both summed: widgets of 200×30 and 200×40 give a size hint of 400×70.
    QSize total(0, 0);
    for (int i = 0; i < content_->count(); ++i) {
        QWidget* widget = content_->itemAt(i)->widget();
        if (!widget) {
            continue;
        }
        widget->updateGeometry();
        widget->update();
        total += widget->size();
    }
    contentItem_->setSizeHint(0, total);
    frame_->update();
    content_->update();
}

// --- QtAccordion ----------------------------------------------------------------------------

QtAccordion::QtAccordion(QWidget* parent) : QTreeWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setRootIsDecorated(true);
    setIndentation(0);
    setHeaderHidden(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The arrows follow every expansion change, by header press or by collapseItem from another
    // page.
    connect(this, &QTreeWidget::itemExpanded, this,
            guarded("QtAccordion", [](QTreeWidgetItem* item) { showArrow(item, true); }));
    connect(this, &QTreeWidget::itemCollapsed, this,
            guarded("QtAccordion", [](QTreeWidgetItem* item) { showArrow(item, false); }));
}

QtAccordionPage* QtAccordion::addPage(const std::wstring& title, bool flag) {
    (void)flag;
    // The page adds itself to the tree; pages_ keeps only the order for pages() and findPage().
    auto* page = new QtAccordionPage(this, title);
    pages_.push_back(page);
    return page;
}

QtAccordionPage* QtAccordion::findPage(const std::wstring& title) const {
    for (QtAccordionPage* page : pages_) {
        if (page->title() == title) {
            return page;
        }
    }
    return nullptr;
}

void QtAccordion::clear() {
    // The list is emptied before QTreeWidget::clear deletes the items, so pages_ never holds
    // deleted pages.
    pages_.clear();
    QTreeWidget::clear();
}

} // namespace app::QtView
