// The item-parameter dock: its "General" and "Parameters" pages, the item list, the enabled
// switch, the parameter rows and "Reset".

#include "app/qt/QtParameterViewBase.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtParameterRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "app/qt/QtSlotGuard.h"
#include "helper/parameter_container.h"

namespace app::QtView {

QtParameterViewBase::QtParameterViewBase(const std::wstring& title, QWidget* parent)
    : QDockWidget(QString::fromStdWString(title), parent), accordion_(new QtAccordion(this)) {
    // The handlers below pass this pointer on, so the dock's events name the dock's IViewBase part
    // as sender, not the row that changed.
    IViewBase* self = this;
    generalPage_ = accordion_->addPage(L"General", true);
    parametersPage_ = accordion_->addPage(L"Parameters", true);
    generalGrid_ = addPropertyGrid(generalPage_);
    parametersGrid_ = addPropertyGrid(parametersPage_);

    // The item list is labelled with the dock's title and starts empty with nothing selected;
    // updateItems fills it.
    itemList_ = generalGrid_->addListParameter(title, {}, L"").second;
    enabledSwitch_ = generalGrid_->addBoolParameter(L"Enabled:", false).second;
    itemList_->eventValueChanged += [this, self](IViewBase*, std::wstring item) {
        if (!switchUpdate_) {
            onSelectedItemChanged(self, item);
        }
    };
    // switchUpdate_ is true only inside setEnabledSwitch, so a programmatic switch change does not
    // come back as onEnabledChanged. The item list checks the same flag, but nothing sets it
    // around setSelectedItem.
    enabledSwitch_->eventValueChanged += [this, self](IViewBase*, bool state) {
        if (!switchUpdate_) {
            onEnabledChanged(self, state);
        }
    };

    setWidget(accordion_);
    setMinimumWidth(365);
    setMaximumSize(2160, 2160);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Both pages start expanded.
    accordion_->expandItem(generalPage_);
    accordion_->expandItem(parametersPage_);
}

QtParameterViewBase::~QtParameterViewBase() {
    // The rows go while the dock's members still exist.
    delete widget();
}

void QtParameterViewBase::setEnabled(bool enabled) {
    // Only the accordion and its rows are disabled; the dock widget itself keeps its own enabled
    // state.
    accordion_->setEnabled(enabled);
}

void QtParameterViewBase::updateItems(const std::vector<std::wstring>& items) {
    // Forgetting the rows here leaves Reset with nothing to restore until addParameters runs
    // again.
    remembered_.clear();
    itemList_->setValues(items);
}

std::wstring QtParameterViewBase::selectedItem() {
    return itemList_->value();
}

void QtParameterViewBase::setEnabledSwitch(bool enabled) {
    switchUpdate_ = true;
    enabledSwitch_->setChecked(enabled);
    switchUpdate_ = false;
}

void QtParameterViewBase::setSelectedItem(const std::wstring& item) {
    itemList_->setValue(item);
}

void QtParameterViewBase::clearParameters() {
    remembered_.clear();
    // Removing the old grid from the layout before deleting it drops it, its rows and its Reset
    // row at once; the map was cleared first, so nothing keeps a handle on those rows.
    parametersPage_->content()->removeWidget(parametersGrid_);
    delete parametersGrid_;
    parametersGrid_ = addPropertyGrid(parametersPage_);
    refreshParametersPage();
}

void QtParameterViewBase::addParameters(
    const std::vector<std::shared_ptr<helper::Parameter>>& parameters) {
    using helper::Parametertype;
    for (const auto& parameter : parameters) {
        // The "Enabled:" switch stands for the parameter of that name.
        if (!parameter || parameter->name == L"Enabled") {
            continue;
        }
        QWidget* row = addParameterRow(parametersGrid_, parameter);
        // Text rows are not reset.
        if (row && parameter->type != Parametertype::String) {
            remembered_[parameter] = row;
        }
    }
    // The Reset row has an empty label and follows every row of this call; each call of
    // addParameters appends its own Reset row.
    auto* resetRow = parametersGrid_->addPushParameter(L"").second;
    resetRow->setText(QStringLiteral("Reset"));
    resetRow->eventClicked += [this](IViewBase*) { reset(); };
    refreshParametersPage();
}

void QtParameterViewBase::reset() {
    using helper::Parametertype;
    // A copy: a parameter's owner may refill the dock when it hears of the change.
    const auto remembered = remembered_;
    // A row deleted during the loop, for instance by a refill of the dock, turns its QPointer null
    // and is skipped.
    for (const auto& [parameter, widget] : remembered) {
        if (!widget) {
            continue;
        }
        // The static casts rely on addParameterRow having made the row class that matches each
        // type tag; text rows are never remembered, and any other kind falls to default.
        switch (parameter->type) {
        case Parametertype::Int:
            static_cast<IntParameter*>(widget.data())
                ->setValue(std::static_pointer_cast<helper::IntParameter>(parameter)->defaultValue);
            break;
        case Parametertype::Float:
            static_cast<FloatParameter*>(widget.data())
                ->setValue(
                    std::static_pointer_cast<helper::floatParameter>(parameter)->defaultValue);
            break;
        case Parametertype::Bool:
            static_cast<BoolParamater*>(widget.data())
                ->setChecked(
                    std::static_pointer_cast<helper::boolParameter>(parameter)->defaultValue);
            break;
        case Parametertype::List:
            static_cast<ListParameter*>(widget.data())
                ->setValue(
                    std::static_pointer_cast<helper::listParameter>(parameter)->defaultValue);
            break;
        default:
            break;
        }
    }
}

void QtParameterViewBase::refreshParametersPage() {
    // Deferred to the event loop so the new rows are laid out first; with the dock as context, Qt
    // drops the call if the dock is gone. Collapsing and expanding again makes the accordion take
    // the page's new height.
    QTimer::singleShot(0, this, guarded("QtParameterViewBase", [this] {
                           accordion_->collapseItem(parametersPage_);
                           parametersPage_->updateLayout();
                           accordion_->expandItem(parametersPage_);
                       }));
}

void QtParameterViewBase::closeEvent(QCloseEvent* event) {
    // onClose is raised before the base class handles the close.
    runGuarded("QtParameterViewBase", [this] { onClose(this); });
    QDockWidget::closeEvent(event);
}

} // namespace app::QtView
