// The ribbon's button groups, tab pages and tabs: adding, finding and removing buttons, groups
// and tabs.

#include "app/qt/QtRibbon.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace QtGui {

namespace {

// Letter case is ignored by lowering both sides, so "View" matches "VIEW". Tabs, groups and
// buttons are all looked up through this.
bool sameName(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

} // namespace

// --- RibbonButtonGroup ---

RibbonButtonGroup::RibbonButtonGroup(QWidget* parent) : QWidget(parent) {
    // The widget builds its own layouts on itself. After this, horizontalLayout holds the buttons
    // that every other member reads.
    setupUi(this);
}

void RibbonButtonGroup::setupUi(QWidget* group) {
    if (group->objectName().isEmpty()) {
        group->setObjectName(QStringLiteral("RibbonButtonGroup"));
    }
    group->resize(150, 37);
    gridLayout = new QGridLayout(group);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLine = new QFrame(group);
    verticalLine->setObjectName(QStringLiteral("verticalLine"));
    verticalLine->setFrameShape(QFrame::VLine);
    verticalLine->setFrameShadow(QFrame::Plain);
    verticalLine->setFixedWidth(1);
    verticalLine->setStyleSheet(QStringLiteral(" background-color: #565656;"));
    // Column 1 of the grid sits right of the button rows in column 0, so each group ends with a
    // one-pixel plain separator line.
    gridLayout->addWidget(verticalLine, 0, 1, 1, 1);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(2, 2, 2, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    // Buttons go into horizontalLayout, nested in a vertical layout whose margins (2 left, top and
    // right, none at the bottom) keep them off the group's edges.
    verticalLayout->addLayout(horizontalLayout);
    gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);
    retranslateUi(group);
    QMetaObject::connectSlotsByName(group);
}

void RibbonButtonGroup::retranslateUi(QWidget* group) {
    group->setWindowTitle(QCoreApplication::translate("RibbonButtonGroup", "Form"));
}

int RibbonButtonGroup::buttonCount() const {
    // Counts layout items, not only tool buttons, so any other item in the row also keeps the
    // group from counting as empty.
    return horizontalLayout->count();
}

QList<QToolButton*> RibbonButtonGroup::buttons() const {
    QList<QToolButton*> list;
    for (int i = 0; i < horizontalLayout->count(); ++i) {
        // itemAt(i)->widget() is null for a spacer or nested layout, and qobject_cast of null
        // yields null. Such items and widgets that are not tool buttons are skipped.
        if (auto* button = qobject_cast<QToolButton*>(horizontalLayout->itemAt(i)->widget())) {
            list.append(button);
        }
    }
    return list;
}

void RibbonButtonGroup::addButton(QToolButton* button) {
    // Every added button gets the same look whatever it had before: at least 48 by 48, text under
    // a 64 by 48 icon, flat until hovered, and 8 pixels of right margin.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setMinimumSize(48, 48);
    button->setAutoRaise(true);
    button->setIconSize(QSize(64, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setStyleSheet(QStringLiteral("QToolButton{margin: 0px 8px 0px 0px;}"));
    horizontalLayout->addWidget(button, 0);
}

void RibbonButtonGroup::removeButton(const QString& name) {
    // buttons() returns a separate list, so deleting a button inside the loop does not disturb the
    // iteration. Only the first name match is removed.
    for (QToolButton* button : buttons()) {
        if (sameName(button->objectName(), name)) {
            horizontalLayout->removeWidget(button);
            delete button;
            return;
        }
    }
}

void RibbonButtonGroup::removeButton(QToolButton* button) {
    // Ownership stays with the group. If the group is later deleted as empty, the button is still
    // its child and is deleted with it.
    horizontalLayout->removeWidget(button);
}

// --- RibbonTabContent ---

RibbonTabContent::RibbonTabContent(QWidget* parent) : QWidget(parent) {
    setupUi(this);
}

void RibbonTabContent::setupUi(QWidget* page) {
    if (page->objectName().isEmpty()) {
        page->setObjectName(QStringLiteral("RibbonTabContent"));
    }
    page->resize(400, 120);
    gridLayout = new QGridLayout(page);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The groups sit in a scroll area whose vertical bar is always off, so a row wider than the
    // tab scrolls sideways only. widgetResizable lets the content follow the area's size.
    ribbonTabScrollArea = new QScrollArea(page);
    ribbonTabScrollArea->setObjectName(QStringLiteral("ribbonTabScrollArea"));
    ribbonTabScrollArea->setFrameShape(QFrame::NoFrame);
    ribbonTabScrollArea->setFrameShadow(QFrame::Plain);
    ribbonTabScrollArea->setLineWidth(0);
    ribbonTabScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ribbonTabScrollArea->setWidgetResizable(true);
    ribbonTabScrollAreaContent = new QWidget();
    ribbonTabScrollAreaContent->setObjectName(QStringLiteral("ribbonTabScrollAreaContent"));
    ribbonTabScrollAreaContent->setGeometry(QRect(0, 0, 400, 104));
    gridLayout_2 = new QGridLayout(ribbonTabScrollAreaContent);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 4, 0, 0);
    spacer = new QWidget(ribbonTabScrollAreaContent);
    spacer->setObjectName(QStringLiteral("spacer"));
    // The expanding spacer in column 1 takes the spare width, which keeps the row of groups in
    // column 0 at the left.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout_2->addWidget(spacer, 0, 1, 1, 1);
    ribbonHorizontalLayout = new QHBoxLayout();
    ribbonHorizontalLayout->setObjectName(QStringLiteral("ribbonHorizontalLayout"));
    ribbonHorizontalLayout->setSpacing(0);
    ribbonHorizontalLayout->setContentsMargins(0, 3, 0, 0);
    gridLayout_2->addLayout(ribbonHorizontalLayout, 0, 0, 1, 1);
    ribbonTabScrollArea->setWidget(ribbonTabScrollAreaContent);
    gridLayout->addWidget(ribbonTabScrollArea, 0, 0, 1, 1);
    retranslateUi(page);
    QMetaObject::connectSlotsByName(page);
}

void RibbonTabContent::retranslateUi(QWidget* page) {
    page->setWindowTitle(QCoreApplication::translate("RibbonTabContent", "Form"));
}

QList<RibbonButtonGroup*> RibbonTabContent::groups() const {
    QList<RibbonButtonGroup*> list;
    for (int i = 0; i < ribbonHorizontalLayout->count(); ++i) {
        // RibbonButtonGroup declares no Q_OBJECT, so dynamic_cast picks out its instances. Other
        // widgets and widgetless items give null and are skipped.
        if (auto* group =
                dynamic_cast<RibbonButtonGroup*>(ribbonHorizontalLayout->itemAt(i)->widget())) {
            list.append(group);
        }
    }
    return list;
}

RibbonButtonGroup* RibbonTabContent::findGroup(const QString& title) const {
    for (RibbonButtonGroup* group : groups()) {
        if (sameName(group->title(), title)) {
            return group;
        }
    }
    return nullptr;
}

void RibbonTabContent::addGroup(const QString& title) {
    // Created without a parent; adding it to the layout reparents it to the scroll content, which
    // then owns it.
    auto* group = new RibbonButtonGroup();
    group->setTitle(title);
    ribbonHorizontalLayout->addWidget(group);
}

void RibbonTabContent::removeGroup(const QString& title) {
    if (RibbonButtonGroup* group = findGroup(title)) {
        ribbonHorizontalLayout->removeWidget(group);
        // Only the first group of that title is deleted; a later group with the same title stays.
        delete group;
    }
}

int RibbonTabContent::groupCount() const {
    return ribbonHorizontalLayout->count();
}

void RibbonTabContent::addButton(const QString& group, QToolButton* button) {
    RibbonButtonGroup* target = findGroup(group);
    if (!target) {
        addGroup(group);
        // No group of that title existed before the append, so the first match is the new group
        // and target is not null here.
        target = findGroup(group);
    }
    target->addButton(button);
}

void RibbonTabContent::removeButton(const QString& group, const QString& name) {
    RibbonButtonGroup* target = findGroup(group);
    if (!target) {
        return;
    }
    target->removeButton(name);
    // Checked after each removal, so the group goes with its last layout item. If no button
    // matched the name, the count is unchanged and the group stays.
    removeIfEmpty(target);
}

void RibbonTabContent::removeButton(const QString& group, QToolButton* button) {
    RibbonButtonGroup* target = findGroup(group);
    if (!target) {
        return;
    }
    target->removeButton(button);
    removeIfEmpty(target);
}

void RibbonTabContent::removeIfEmpty(RibbonButtonGroup* group) {
    // The group itself, not the first of its title: titles may repeat.
    if (group->buttonCount() == 0) {
        ribbonHorizontalLayout->removeWidget(group);
        delete group;
    }
}

// --- Ribbon ---

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("Ribbon"));
    setAutoFillBackground(true);
    // A zero icon size keeps tab icons from taking space, even for tabs added with an icon.
    tabBar()->setIconSize(QSize(0, 0));
}

RibbonTabContent* Ribbon::addTab(const QString& name) {
    auto* page = new RibbonTabContent();
    QTabWidget::addTab(page, name);
    return page;
}

RibbonTabContent* Ribbon::addTab(const QIcon& icon, const QString& name) {
    auto* page = new RibbonTabContent();
    QTabWidget::addTab(page, icon, name);
    return page;
}

int Ribbon::tabIndex(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (sameName(tabText(i), name)) {
            return i;
        }
    }
    return -1;
}

RibbonTabContent* Ribbon::findTab(const QString& name) const {
    const int index = tabIndex(name);
    // Also null when the page at that index is not a RibbonTabContent.
    return index < 0 ? nullptr : dynamic_cast<RibbonTabContent*>(widget(index));
}

void Ribbon::removeTab(const QString& name) {
    const int index = tabIndex(name);
    if (index < 0) {
        return;
    }
    // The page is fetched before removal because QTabWidget::removeTab only detaches it, and
    // afterwards the index no longer names it. The delete then frees it.
    QWidget* page = widget(index);
    QTabWidget::removeTab(index);
    delete page;
}

void Ribbon::addGroup(const QString& tab, const QString& group) {
    RibbonTabContent* page = findTab(tab);
    if (!page) {
        // A missing tab is appended at the right end with an empty page, and the group then goes
        // into that page.
        page = addTab(tab);
    }
    page->addGroup(group);
}

void Ribbon::addButton(const QString& tab, const QString& group, QToolButton* button) {
    RibbonTabContent* page = findTab(tab);
    if (!page) {
        page = addTab(tab);
    }
    page->addButton(group, button);
}

void Ribbon::removeTabIfEmpty(int index) {
    auto* page = dynamic_cast<RibbonTabContent*>(widget(index));
    // A tab whose page is not a RibbonTabContent is never removed here.
    if (page && page->groupCount() == 0) {
        QTabWidget::removeTab(index);
        delete page;
    }
}

void Ribbon::removeButton(const QString& tab, const QString& group, const QString& name) {
    const int index = tabIndex(tab);
    if (index < 0) {
        return;
    }
    if (auto* page = dynamic_cast<RibbonTabContent*>(widget(index))) {
        page->removeButton(group, name);
    }
    // The index taken before the button removal still holds, since removing groups from a page
    // does not reorder tabs. The tab goes once its page has no layout items left.
    removeTabIfEmpty(index);
}

void Ribbon::removeButton(const QString& tab, const QString& group, QToolButton* button) {
    const int index = tabIndex(tab);
    if (index < 0) {
        return;
    }
    if (auto* page = dynamic_cast<RibbonTabContent*>(widget(index))) {
        page->removeButton(group, button);
    }
    removeTabIfEmpty(index);
}

} // namespace QtGui
