#pragma once

// Property-grid rows for a parameter container's parameters, one row by each parameter's kind.

#include <memory>

class QWidget;

namespace helper {
class Parameter;
}

namespace app::QtView {

class PropertyGrid;
class QtAccordionPage;

// A new property grid at the end of the page's content.
PropertyGrid* addPropertyGrid(QtAccordionPage* page);

// The row of a parameter, labelled with its name: an integer, float, check-box, list or text row
// by the parameter's kind. Every edit of the row goes into the parameter through its setter; the
// row's handler holds the parameter, so it lives as long as the row. Parameters of other kinds
// (colours among them), or whose object is not of its kind's class, get no row: null.
QWidget* addParameterRow(PropertyGrid* grid, const std::shared_ptr<helper::Parameter>& parameter);

} // namespace app::QtView
