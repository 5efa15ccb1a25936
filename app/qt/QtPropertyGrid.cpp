// The property grid's columns and rows, and one add operation per row kind.

#include "app/qt/QtPropertyGrid.h"

#include <QGridLayout>
#include <QLabel>

#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtSimpleRows.h"

namespace app::QtView {

namespace {

// The minimum height of each row, also used to size the whole grid in addRow.
constexpr int row_height = 40;
constexpr int grid_margin = 8;
constexpr int minimum_grid_width = 300;

// A grid column's minimum width and its share of the extra width.
struct Column {
    int minimumWidth;
    int stretch;
};
// Left margin, labels, gap, editors, and an empty last column.
constexpr Column columns[] = {{4, 0}, {128, 4}, {8, 0}, {196, 8}, {0, 0}};
// Indexes into columns for the labels and the editors.
constexpr int label_column = 1;
constexpr int editor_column = 3;

} // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : QFrame(parent), layout_(new QGridLayout(this)) {
    // With no spacing, the gap and margin columns alone separate labels from editors.
    layout_->setSpacing(0);
    layout_->setContentsMargins(grid_margin, grid_margin, grid_margin, grid_margin);
    // Only the label and editor columns stretch, 4 to 8: 300 spare pixels give the labels 100 and
    // the editors 200.
    for (int c = 0; c < static_cast<int>(std::size(columns)); ++c) {
        layout_->setColumnMinimumWidth(c, columns[c].minimumWidth);
        layout_->setColumnStretch(c, columns[c].stretch);
    }
}

QLabel* PropertyGrid::createLabel(const std::wstring& text) {
    auto* label = new QLabel(QString::fromStdWString(text), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setContentsMargins(0, 4, 0, 4);
    // Ignored size policy keeps a long label from widening its column; the text wraps inside the
    // width it gets.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setWordWrap(true);
    // Shown explicitly, since a child added to an already visible grid stays hidden otherwise.
    label->show();
    return label;
}

void PropertyGrid::addRow(QLabel* label, QWidget* editor) {
    // A new layout counts one empty row, and each row adds the trailing stretch row after it.
    const int row = layout_->rowCount() - 1;
    layout_->setRowMinimumHeight(row, row_height);
    layout_->setRowStretch(row, 0);
    layout_->setRowStretch(row + 1, 2);
    layout_->addWidget(label, row, label_column);
    layout_->addWidget(editor, row, editor_column);
    layout_->update();
    // The row count includes the stretch row: one row gives 2 × 40 − 24 = 56 pixels, three rows
    // give 4 × 40 − 24 = 136.
    setMinimumSize(minimum_grid_width, layout_->rowCount() * row_height - 24);
}

template <typename Row, typename... Args>
std::pair<QLabel*, Row*> PropertyGrid::add(const std::wstring& name, Args&&... args) {
    QLabel* label = createLabel(name);
    // Every row class takes the constructor's arguments first and the grid as parent last, so the
    // grid owns the row.
    auto* row = new Row(std::forward<Args>(args)..., this);
    addRow(label, row);
    // The pair lets callers reach the label as well as the row.
    return {label, row};
}

std::pair<QLabel*, BoolParamater*> PropertyGrid::addBoolParameter(const std::wstring& name,
                                                                  bool state) {
    return add<BoolParamater>(name, state);
}

std::pair<QLabel*, PushParameter*> PropertyGrid::addPushParameter(const std::wstring& name) {
    // Takes no value: the Reset row of the parameter dock is made with an empty name and given its
    // button text afterwards.
    return add<PushParameter>(name);
}

std::pair<QLabel*, InfoParameter*> PropertyGrid::addInfoParameter(const std::wstring& name,
                                                                  const std::wstring& text) {
    return add<InfoParameter>(name, text);
}

std::pair<QLabel*, StringParameter*> PropertyGrid::addStringParameter(const std::wstring& name,
                                                                      const std::wstring& text) {
    return add<StringParameter>(name, text);
}

std::pair<QLabel*, FilenameParameter*>
PropertyGrid::addFilenameParameter(const std::wstring& name, const std::wstring& filename) {
    return add<FilenameParameter>(name, filename);
}

std::pair<QLabel*, IntParameter*>
PropertyGrid::addIntParamater(const std::wstring& name, int minimum, int maximum, int value) {
    return add<IntParameter>(name, minimum, maximum, value);
}

std::pair<QLabel*, FloatParameter*> PropertyGrid::addFloatParamater(const std::wstring& name,
                                                                    float minimum, float maximum,
                                                                    float value) {
    return add<FloatParameter>(name, minimum, maximum, value);
}

std::pair<QLabel*, ExposureParameter*> PropertyGrid::addExposureParamater(const std::wstring& name,
                                                                          float minimum,
                                                                          float maximum,
                                                                          float value) {
    return add<ExposureParameter>(name, minimum, maximum, value);
}

std::pair<QLabel*, ListParameter*>
PropertyGrid::addListParameter(const std::wstring& name, const std::vector<std::wstring>& entries,
                               const std::wstring& selected) {
    return add<ListParameter>(name, entries, selected);
}

std::pair<QLabel*, DynListParameter*>
PropertyGrid::addDynListParameter(const std::wstring& name,
                                  const std::vector<std::wstring>& entries,
                                  const std::wstring& selected) {
    return add<DynListParameter>(name, entries, selected);
}

} // namespace app::QtView
