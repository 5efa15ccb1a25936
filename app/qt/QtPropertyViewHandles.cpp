// The row handles of the property dock: each passes its operations to its row's editor and
// the editor's events to its own.

#include "app/qt/QtPropertyViewHandles.h"

#include <stdexcept>

#include "app/qt/QtColorChoice.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtSimpleRows.h"

namespace app::QtView {

namespace {

// Hands a row's event on to the handle's event of the same meaning while the handle lives.
template <typename Handle, typename Member, typename... Args>
void forward(Event<Args...>& rowEvent, const std::shared_ptr<Handle>& handle, Member handleEvent) {
    // The handle is held only weakly, so a row's event does not keep the handle alive. Once the
    // caller drops the handle, the row's events are dropped, and the handle's event names the
    // handle, not the row, as sender.
    std::weak_ptr<Handle> weak = handle;
    rowEvent += [weak, handleEvent](IViewBase*, Args... args) {
        if (const auto h = weak.lock()) {
            ((*h).*handleEvent)(h.get(), args...);
        }
    };
}

} // namespace

// --- range ----------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewRangeParameter>
QtPropertyViewRangeParameter::create(QLabel* label, IntParameter* row) {
    // The handle is owned by a shared_ptr before it subscribes, since forward needs it to take a
    // weak pointer.
    std::shared_ptr<QtPropertyViewRangeParameter> handle(
        new QtPropertyViewRangeParameter(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewRangeParameter::onValueChanged);
    return handle;
}

void QtPropertyViewRangeParameter::setMinimum(int) {
    throw std::runtime_error("not implemented.");
}

void QtPropertyViewRangeParameter::setMaximum(int) {
    throw std::runtime_error("not implemented.");
}

// Every setter and getter here checks row_ first, so once the row is gone, setters do nothing and
// getters return an empty string.
void QtPropertyViewRangeParameter::setValue(int value) {
    if (row_) {
        row_->setValue(value);
    }
}

// --- abs ------------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewAbsParameter>
QtPropertyViewAbsParameter::create(QLabel* label, FloatParameter* row) {
    std::shared_ptr<QtPropertyViewAbsParameter> handle(new QtPropertyViewAbsParameter(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewAbsParameter::onValueChanged);
    return handle;
}

// The float range setters ignore their argument, and the row keeps the range it was created with.
void QtPropertyViewAbsParameter::setMinimum(float) {}

void QtPropertyViewAbsParameter::setMaximum(float) {}

void QtPropertyViewAbsParameter::setValue(float value) {
    if (row_) {
        row_->setValue(value);
    }
}

// The function goes to the row, which applies it to the value it displays.
void QtPropertyViewAbsParameter::setDimFunction(zorgx::ValueDimFunction function) {
    if (row_) {
        row_->set_dim_function(function);
    }
}

void QtPropertyViewAbsParameter::setSuffix(const std::wstring& suffix) {
    if (row_) {
        row_->setSuffix(suffix);
    }
}

// --- exposure -------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewExposureParameter>
QtPropertyViewExposureParameter::create(QLabel* label, ExposureParameter* row) {
    std::shared_ptr<QtPropertyViewExposureParameter> handle(
        new QtPropertyViewExposureParameter(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewExposureParameter::onValueChanged);
    return handle;
}

void QtPropertyViewExposureParameter::setMinimum(float) {}

void QtPropertyViewExposureParameter::setMaximum(float) {}

// The value is in seconds, the unit addExposureParamater is given.
void QtPropertyViewExposureParameter::setValue(float seconds) {
    if (row_) {
        row_->setValue(seconds);
    }
}

void QtPropertyViewExposureParameter::setDimFunction(zorgx::ValueDimFunction function) {
    if (row_) {
        row_->set_dim_function(function);
    }
}

// Asks the row to refresh itself; nothing happens once the row is gone.
void QtPropertyViewExposureParameter::update() {
    if (row_) {
        row_->update();
    }
}

// --- list -----------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewListParameter>
QtPropertyViewListParameter::create(QLabel* label, ListParameter* row) {
    std::shared_ptr<QtPropertyViewListParameter> handle(
        new QtPropertyViewListParameter(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewListParameter::onValueChanged);
    return handle;
}

void QtPropertyViewListParameter::setValues(const std::vector<std::wstring>& values) {
    if (row_) {
        row_->setValues(values);
    }
}

void QtPropertyViewListParameter::setValue(const std::wstring& value) {
    if (row_) {
        row_->setValue(value);
    }
}

// An empty result cannot be told apart from an empty selection when the row is gone.
std::wstring QtPropertyViewListParameter::value() {
    return row_ ? row_->value() : std::wstring();
}

// --- switch ---------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewSwitchParamater>
QtPropertyViewSwitchParamater::create(QLabel* label, BoolParamater* row) {
    std::shared_ptr<QtPropertyViewSwitchParamater> handle(
        new QtPropertyViewSwitchParamater(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewSwitchParamater::onValueChanged);
    return handle;
}

void QtPropertyViewSwitchParamater::setValue(bool value) {
    if (row_) {
        row_->setChecked(value);
    }
}

// --- colour ---------------------------------------------------------------------------------

QtPropertyViewColorParameter::QtPropertyViewColorParameter(QLabel* label, PushParameter* row,
                                                           int color)
    : QtRowHandle(label, row), color_(color) {
    // The button shows the starting colour before any click.
    paintColorButton(row, colorFromInt(color));
}

std::shared_ptr<QtPropertyViewColorParameter>
QtPropertyViewColorParameter::create(QLabel* label, PushParameter* row, int color) {
    std::shared_ptr<QtPropertyViewColorParameter> handle(
        new QtPropertyViewColorParameter(label, row, color));
    // Unlike the other handles, clicks are not passed on: the handle opens the colour dialog
    // itself and reports only a colour that was chosen.
    std::weak_ptr<QtPropertyViewColorParameter> weak = handle;
    row->eventClicked += [weak](IViewBase*) {
        if (const auto h = weak.lock()) {
            h->chooseColor();
        }
    };
    return handle;
}

// color_ is stored even when the row is gone, and no onColorChanged is sent, so colours set from
// code are not reported back.
void QtPropertyViewColorParameter::setValue(int color) {
    color_ = color;
    if (row_) {
        paintColorButton(row_, colorFromInt(color));
    }
}

// A cancelled dialog or a deleted row leaves color_ unchanged and sends nothing. Otherwise the new
// colour is stored, painted and reported through onColorChanged, whereas colour rows made by
// addParameters send no notification.
void QtPropertyViewColorParameter::chooseColor() {
    const QColor chosen = colorDialog(colorFromInt(color_));
    if (!chosen.isValid() || !row_) {
        return;
    }
    color_ = colorToInt(chosen);
    paintColorButton(row_, chosen);
    onColorChanged(this, color_);
}

// --- string ---------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewStringParamater>
QtPropertyViewStringParamater::create(QLabel* label, StringParameter* row) {
    std::shared_ptr<QtPropertyViewStringParamater> handle(
        new QtPropertyViewStringParamater(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewStringParamater::onValueChanged);
    return handle;
}

void QtPropertyViewStringParamater::setValue(const std::wstring& value) {
    if (row_) {
        row_->setText(value);
    }
}

// Passed on to the row's text editor.
void QtPropertyViewStringParamater::setReadOnly(bool readOnly) {
    if (row_) {
        row_->setReadOnly(readOnly);
    }
}

void QtPropertyViewStringParamater::setValid(bool valid) {
    if (row_) {
        row_->setValid(valid);
    }
}

std::wstring QtPropertyViewStringParamater::value() {
    return row_ ? row_->text() : std::wstring();
}

// --- editable list --------------------------------------------------------------------------

std::shared_ptr<QtPropertyDynListParameter>
QtPropertyDynListParameter::create(QLabel* label, DynListParameter* row) {
    std::shared_ptr<QtPropertyDynListParameter> handle(new QtPropertyDynListParameter(label, row));
    // Selection changes, added entries and removed entries are passed on unchanged; renames need
    // their own handler below.
    forward(row->eventSelectionChanged, handle, &QtPropertyDynListParameter::onSelectionChanged);
    forward(row->eventItemAdded, handle, &QtPropertyDynListParameter::onItemAdded);
    forward(row->eventItemRemoved, handle, &QtPropertyDynListParameter::onItemRemoved);
    std::weak_ptr<QtPropertyDynListParameter> weak = handle;
    // The controller hears the new text only, never the entry's position.
    row->eventItemRenamed += [weak](IViewBase*, int, std::wstring text) {
        if (const auto h = weak.lock()) {
            h->onItemRenamed(h.get(), text);
        }
    };
    return handle;
}

void QtPropertyDynListParameter::setValues(const std::vector<std::wstring>& values) {
    if (row_) {
        row_->setValues(values);
    }
}

void QtPropertyDynListParameter::setValue(const std::wstring& value) {
    if (row_) {
        row_->setValue(value);
    }
}

std::wstring QtPropertyDynListParameter::value() {
    return row_ ? row_->value() : std::wstring();
}

// --- file name ------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewFilenameParamater>
QtPropertyViewFilenameParamater::create(QLabel* label, FilenameParameter* row) {
    std::shared_ptr<QtPropertyViewFilenameParamater> handle(
        new QtPropertyViewFilenameParamater(label, row));
    forward(row->eventValueChanged, handle, &QtPropertyViewFilenameParamater::onValueChanged);
    forward(row->eventBrowse, handle, &QtPropertyViewFilenameParamater::onBrowse);
    return handle;
}

// The row's file name field shows the value; a change in the field comes back through
// onValueChanged, and the browse button through onBrowse.
void QtPropertyViewFilenameParamater::setValue(const std::wstring& value) {
    if (row_) {
        row_->setFilename(value);
    }
}

std::wstring QtPropertyViewFilenameParamater::value() {
    return row_ ? row_->filename() : std::wstring();
}

// --- push -----------------------------------------------------------------------------------

std::shared_ptr<QtPropertyViewPushParam> QtPropertyViewPushParam::create(QLabel* label,
                                                                         PushParameter* row) {
    // Clicks on the row's button reach onClick with the handle as sender.
    std::shared_ptr<QtPropertyViewPushParam> handle(new QtPropertyViewPushParam(label, row));
    forward(row->eventClicked, handle, &QtPropertyViewPushParam::onClick);
    return handle;
}

// Changes the caption on the button itself.
void QtPropertyViewPushParam::setButtonText(const std::wstring& text) {
    if (row_) {
        row_->setText(QString::fromStdWString(text));
    }
}

// Changes the label to the left of the button, not the button's caption.
void QtPropertyViewPushParam::setDescText(const std::wstring& text) {
    if (label_) {
        label_->setText(QString::fromStdWString(text));
    }
}

} // namespace app::QtView
