// The list rows of the property grid: choosing an entry, and adding, renaming and removing
// entries while their names stay unique.

#include "app/qt/QtListRows.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/qt/QtSlotGuard.h"

namespace app::QtView {

namespace {

// The entries as Qt texts, and the index of the last one equal to the value (0 without one).
QStringList textsOf(const std::vector<std::wstring>& entries, const std::wstring& value,
                    int& valueIndex) {
    // Provides two property-grid rows. ListParameter is a combo box; DynListParameter is a list
    // with a name field and Add and Remove buttons. Each keeps entries_ in step with the items it
    // shows and value_ as the chosen entry. setValues replaces the entries, and setValue selects
    // only an entry that already exists. User changes arrive through Qt signals at handlers that
    // raise the rows' events. The dynamic list keeps names unique: Add generates an unused name, a
    // rename that clashes with another row is refused and marked with a red border, and Remove
    // keeps at least one entry.
    QStringList texts;
    valueIndex = 0;
    // The last match wins. Entries {a, b, a} with value a give index 2, while indexOf below would
    // give 0.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == value) {
            valueIndex = static_cast<int>(i);
        }
        texts.append(QString::fromStdWString(entries[i]));
    }
    return texts;
}

int indexOf(const std::vector<std::wstring>& entries, const std::wstring& value) {
    const auto found = std::find(entries.begin(), entries.end(), value);
    // Gives the first match, or -1 when there is none.
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

} // namespace

// --- ListParameter --------------------------------------------------------------------------

ListParameter::ListParameter(const std::vector<std::wstring>& entries, const std::wstring& selected,
                             QWidget* parent)
    : QComboBox(parent), entries_(entries) {
    setView(new QListView(this));
    // The list is filled before the signal is connected, so the initial fill and selection raise
    // no eventValueChanged.
    setValues(entries);
    setValue(selected);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            guarded("ListParameter", [this](int index) { onCurrentIndexChanged(index); }));
}

void ListParameter::setValue(const std::wstring& value) {
    const int index = indexOf(entries_, value);
    // A value not among the entries is ignored, and both the selection and value_ are kept.
    if (index < 0) {
        return;
    }
    value_ = value;
    // A changed index emits currentIndexChanged, which reaches onCurrentIndexChanged and
    // eventValueChanged. This is why callers such as the histogram dock guard their own calls.
    setCurrentIndex(index);
}

void ListParameter::setValues(const std::vector<std::wstring>& entries) {
    entries_ = entries;
    value_.clear();
    // clear and addItems may report index changes to the handler. entries_ already holds the new
    // list by then, so the handler reads the new entries.
    clear();
    if (entries_.empty()) {
        return;
    }
    int valueIndex = 0;
    const QStringList texts = textsOf(entries_, value_, valueIndex);
    addItems(texts);
    setCurrentIndex(valueIndex);
    value_ = entries_[static_cast<std::size_t>(valueIndex)];
}

void ListParameter::onCurrentIndexChanged(int index) {
    if (entries_.empty()) {
        return;
    }
    // Out-of-range indices are clamped. With 3 entries, -1, which Qt reports for an emptied box,
    // gives entry 0, and 5 gives entry 2.
    const int last = static_cast<int>(entries_.size()) - 1;
    const int k = std::min(index, last);
    value_ = entries_[static_cast<std::size_t>(k <= 0 ? 0 : k)];
    eventValueChanged(this, value_);
}

// --- DynListParameter -----------------------------------------------------------------------

DynListParameter::DynListParameter(const std::vector<std::wstring>& entries,
                                   const std::wstring& selected, QWidget* parent)
    : QFrame(parent), entries_(entries), name_(new QLineEdit(this)), list_(new QListWidget(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)) {
    list_->setFocusPolicy(Qt::NoFocus);
    // The handlers are connected before the list is filled, so the initial selection already runs
    // onSelectionChanged and fills the name field.
    connect(list_, &QListWidget::currentItemChanged, this,
            guarded("DynListParameter", [this] { onSelectionChanged(); }));
    connect(name_, &QLineEdit::textChanged, this,
            guarded("DynListParameter", [this](const QString& text) { onRename(text); }));
    connect(add_, &QPushButton::clicked, this, guarded("DynListParameter", [this] { onAdd(); }));
    connect(remove_, &QPushButton::clicked, this,
            guarded("DynListParameter", [this] { onRemove(); }));
    setValues(entries);
    setValue(selected);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(name_, 0);
    layout->addWidget(list_, 1);
    auto* buttons = new QFrame(this);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setSpacing(4);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(add_, 0);
    buttonLayout->addWidget(remove_, 0);
    layout->addWidget(buttons, 0);
}

void DynListParameter::setValue(const std::wstring& value) {
    const int index = indexOf(entries_, value);
    if (index < 0) {
        return;
    }
    value_ = value;
    list_->setCurrentRow(index);
}

void DynListParameter::setValues(const std::vector<std::wstring>& entries) {
    entries_ = entries;
    value_.clear();
    list_->clear();
    if (entries_.empty()) {
        return;
    }
    int valueIndex = 0;
    const QStringList texts = textsOf(entries_, value_, valueIndex);
    list_->addItems(texts);
    list_->setCurrentRow(valueIndex);
    value_ = entries_[static_cast<std::size_t>(valueIndex)];
}

std::wstring DynListParameter::getUniqueName(const std::wstring& base) const {
    // Numbers are appended without a separator. With New item0 taken, the result is New item1.
    for (unsigned long long n = 0;; ++n) {
        std::wstring candidate = base + std::to_wstring(n);
        if (indexOf(entries_, candidate) < 0) {
            return candidate;
        }
    }
}

void DynListParameter::onSelectionChanged() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) {
        return;
    }
    const QString text = item->text();
    // Events from this row name no sender.
    eventSelectionChanged(nullptr, text.toStdWString());
    // Shown unblocked: the rename handler confirms the entry's name for the current row.
    name_->setText(text);
}

void DynListParameter::onRename(const QString& text) {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(entries_.size())) {
        return;
    }
    const std::wstring name = text.toStdWString();
    // The row's own entry is skipped, so retyping the current name is accepted.
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        if (i != row && entries_[static_cast<std::size_t>(i)] == name) {
            name_->setStyleSheet(QStringLiteral("QLineEdit { border-color: #ff0000;}"));
            return;
        }
    }
    name_->setStyleSheet(QStringLiteral("QLineEdit { border-color: #3f3f46;}"));
    // entries_ changes first, so handlers of eventItemRenamed see the list and the item agree.
    entries_[static_cast<std::size_t>(row)] = name;
    list_->currentItem()->setText(text);
    eventItemRenamed(nullptr, row, name);
}

void DynListParameter::onAdd() {
    const std::wstring name = getUniqueName(L"New item");
    list_->addItem(QString::fromStdWString(name));
    // The entry must be in entries_ before setValue, which finds its row there.
    entries_.push_back(name);
    eventItemAdded(nullptr, name);
    // Selecting the new row fills the name field through onSelectionChanged. Selecting the whole
    // text then lets typing replace the generated name.
    setValue(name);
    name_->setFocus();
    name_->selectAll();
}

void DynListParameter::onRemove() {
    const int row = list_->currentRow();
    // Nothing happens without a current row, or when only one entry is left.
    if (row < 0 || entries_.size() <= 1) {
        return;
    }
    // The name is read before the item goes. takeItem hands the item back to the caller, so it is
    // deleted here.
    const std::wstring text = list_->currentItem()->text().toStdWString();
    entries_.erase(entries_.begin() + row);
    delete list_->takeItem(row);
    eventItemRemoved(nullptr, text);
}

} // namespace app::QtView
