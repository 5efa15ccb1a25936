#pragma once

// The main window's ribbon: tabs of button groups, found by name without regard to letter case,
// made on first use and removed with their last button.

#include <QTabWidget>
#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The main window's command area: tabs, each holding groups of large tool buttons laid out left
// to right. Tabs are found by their text, groups by their title and buttons by their object
// name, all without regard to letter case, the first match from the left winning. Tabs and
// groups come into being on first use and disappear with their last button.
namespace QtGui {

// One group of buttons, with a separator line at its right.
class RibbonButtonGroup : public QWidget {
public:
    explicit RibbonButtonGroup(QWidget* parent = nullptr);

    void setupUi(QWidget* group);
    void retranslateUi(QWidget* group);

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    int buttonCount() const;
    // Restyles the button for the ribbon and appends it to the row.
    void addButton(QToolButton* button);
    // Takes the first button of that object name out of the row and destroys it.
    void removeButton(const QString& name);
    // Takes the button out of the row; it stays a child of the group.
    void removeButton(QToolButton* button);
    // The buttons in the row, left to right.
    QList<QToolButton*> buttons() const;

private:
    QString title_;
    QGridLayout* gridLayout = nullptr;
    QFrame* verticalLine = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
};

// The page of one tab: a scrollable row of groups, kept at the left.
class RibbonTabContent : public QWidget {
public:
    explicit RibbonTabContent(QWidget* parent = nullptr);

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);

    // Appends a new group, also when one of that title exists.
    void addGroup(const QString& title);
    void removeGroup(const QString& title);
    int groupCount() const;
    // Appends the group first when there is none of that title.
    void addButton(const QString& group, QToolButton* button);
    // Removes the button as the group does and the group once it is empty.
    void removeButton(const QString& group, const QString& name);
    void removeButton(const QString& group, QToolButton* button);
    // The first group of that title, or null.
    RibbonButtonGroup* findGroup(const QString& title) const;
    // The groups, left to right.
    QList<RibbonButtonGroup*> groups() const;

private:
    void removeIfEmpty(RibbonButtonGroup* group);

    QGridLayout* gridLayout = nullptr;
    QScrollArea* ribbonTabScrollArea = nullptr;
    QWidget* ribbonTabScrollAreaContent = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QWidget* spacer = nullptr;
    QHBoxLayout* ribbonHorizontalLayout = nullptr;
};

class Ribbon : public QTabWidget {
public:
    explicit Ribbon(QWidget* parent = nullptr);

    // A new tab with an empty page; no check for an existing tab of that name.
    RibbonTabContent* addTab(const QString& name);
    RibbonTabContent* addTab(const QIcon& icon, const QString& name);
    // Removes the first matching tab and destroys its page.
    void removeTab(const QString& name);
    // Appends a new group to the tab, adding the tab when there is none.
    void addGroup(const QString& tab, const QString& group);
    // Adds the button to the group of the tab, adding tab and group when missing.
    void addButton(const QString& tab, const QString& group, QToolButton* button);
    // Destroys the button; removes its group and tab when they become empty.
    void removeButton(const QString& tab, const QString& group, const QString& name);
    void removeButton(const QString& tab, const QString& group, QToolButton* button);
    // The page of the first matching tab, or null.
    RibbonTabContent* findTab(const QString& name) const;

private:
    int tabIndex(const QString& name) const;
    void removeTabIfEmpty(int index);
};

} // namespace QtGui
