// Makes a grid on an accordion page and the row of a parameter by its kind, wired to the
// parameter's setter.

#include "app/qt/QtParameterRows.h"

#include <QVBoxLayout>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "helper/parameter_container.h"

namespace app::QtView {

// The grid is parented to the page's content frame and appended to the page's content layout, so
// each call stacks a new grid below the ones added before.
PropertyGrid* addPropertyGrid(QtAccordionPage* page) {
    auto* grid = new PropertyGrid(page->contentFrame());
    page->content()->addWidget(grid);
    return grid;
}

QWidget* addParameterRow(PropertyGrid* grid, const std::shared_ptr<helper::Parameter>& parameter) {
    using helper::Parametertype;
    const std::wstring& name = parameter->name;
    // The type tag picks the branch and the cast checks it against the object's class; a failed
    // cast leaves the branch through its break to the null return.
    switch (parameter->type) {
    case Parametertype::Int:
        if (auto p = std::dynamic_pointer_cast<helper::IntParameter>(parameter)) {
            // Only the row is kept from the returned pair; the label stays with the grid, which
            // parents it.
            auto* row = grid->addIntParamater(name, p->min, p->max, p->value).second;
            // The sender argument is dropped. The row raises its event once for every change of
            // its stored value, whether typed or set from code, so setting the row
            // programmatically also writes the parameter.
            row->eventValueChanged += [p](IViewBase*, int v) { p->setValue(v); };
            return row;
        }
        break;
    case Parametertype::Float:
        if (auto p = std::dynamic_pointer_cast<helper::floatParameter>(parameter)) {
            auto* row = grid->addFloatParamater(name, p->min, p->max, p->value).second;
            row->eventValueChanged += [p](IViewBase*, float v) { p->setValue(v); };
            return row;
        }
        break;
    case Parametertype::Bool:
        if (auto p = std::dynamic_pointer_cast<helper::boolParameter>(parameter)) {
            auto* row = grid->addBoolParameter(name, p->value).second;
            row->eventValueChanged += [p](IViewBase*, bool v) { p->setValue(v); };
            return row;
        }
        break;
    case Parametertype::List:
        if (auto p = std::dynamic_pointer_cast<helper::listParameter>(parameter)) {
            // The list row starts with the parameter's entries and its current value as the
            // selection.
            auto* row = grid->addListParameter(name, p->values, p->value).second;
            row->eventValueChanged += [p](IViewBase*, std::wstring v) { p->setValue(v); };
            return row;
        }
        break;
    case Parametertype::String:
        if (auto p = std::dynamic_pointer_cast<helper::stringParameter>(parameter)) {
            // Read-only as the grid makes it; a change of the shown text goes into the parameter.
            auto* row = grid->addStringParameter(name, p->value).second;
            row->eventValueChanged += [p](IViewBase*, std::wstring v) { p->setValue(v); };
            return row;
        }
        break;
    // No row kind exists for colours, so they reach the null return like a failed cast.
    case Parametertype::Color:
        break;
    }
    return nullptr;
}

} // namespace app::QtView
