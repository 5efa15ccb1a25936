#pragma once

// The list rows of the property grid: a combo box of fixed entries, and an editable list of
// uniquely named entries with "Add" and "Remove".

#include <string>
#include <vector>

#include <QComboBox>
#include <QFrame>

#include "app_core/event.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace app::QtView {

// A combo box choosing one of a fixed set of texts. The stored value follows every change of the
// current entry, and each such change raises eventValueChanged (construction raises nothing).
class ListParameter : public QComboBox, public IViewBase {
public:
    ListParameter(const std::vector<std::wstring>& entries, const std::wstring& selected,
                  QWidget* parent);

    const std::vector<std::wstring>& entries() const { return entries_; }
    std::wstring value() const { return value_; }
    // Selects the first entry equal to the text; any other text changes nothing.
    void setValue(const std::wstring& value);
    // Replaces the entries; the entry equal to the stored value stays selected, else the first.
    void setValues(const std::vector<std::wstring>& entries);

    Event<std::wstring> eventValueChanged;

private:
    void onCurrentIndexChanged(int index);

    std::vector<std::wstring> entries_;
    std::wstring value_;
};

// An editable list of uniquely named entries: a name field for the current entry, the list, and
// "Add" and "Remove". The row's own operations keep the names pairwise different and at least
// one entry. The stored value changes only through setValue, setValues and "Add"; the user's
// selections and renamings are reported through the events (raised with no sender).
class DynListParameter : public QFrame, public IViewBase {
public:
    DynListParameter(const std::vector<std::wstring>& entries, const std::wstring& selected,
                     QWidget* parent);

    const std::vector<std::wstring>& entries() const { return entries_; }
    std::wstring value() const { return value_; }
    void setValue(const std::wstring& value);
    void setValues(const std::vector<std::wstring>& entries);
    // base followed by the smallest number 0, 1, 2, ... that no entry has yet.
    std::wstring getUniqueName(const std::wstring& base) const;

    QLineEdit* nameField() const { return name_; }
    QListWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }

    Event<std::wstring> eventSelectionChanged;
    // The index and new text of the renamed entry.
    Event<int, std::wstring> eventItemRenamed;
    Event<std::wstring> eventItemAdded;
    Event<std::wstring> eventItemRemoved;

private:
    void onSelectionChanged();
    void onRename(const QString& text);
    void onAdd();
    void onRemove();

    std::vector<std::wstring> entries_;
    std::wstring value_;
    QLineEdit* name_;
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* remove_;
};

} // namespace app::QtView
