#pragma once

// The dock that edits the parameters of one item chosen from a list, and the "Filter" dock built
// on it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QPointer>

#include "app_core/parameter_view.h"

namespace helper {
class Parameter;
}

namespace app::QtView {

class BoolParamater;
class ListParameter;
class PropertyGrid;
class QtAccordion;
class QtAccordionPage;

// A dock that edits the parameters of one item chosen from a list: a "General" page with the
// item list and the "Enabled:" switch, and a "Parameters" page with the chosen item's
// parameters and a "Reset" row that restores their defaults.
class QtParameterViewBase : public QDockWidget, public IParameterView {
public:
    QtParameterViewBase(const std::wstring& title, QWidget* parent);
    ~QtParameterViewBase() override;

    // The dock is being closed; the sender is the dock's IParameterView part.
    Event<> onClose;

    void setEnabled(bool enabled) override;
    void updateItems(const std::vector<std::wstring>& items) override;
    std::wstring selectedItem() override;
    void setEnabledSwitch(bool enabled) override;
    void setSelectedItem(const std::wstring& item) override;
    void clearParameters() override;
    void addParameters(const std::vector<std::shared_ptr<helper::Parameter>>& parameters) override;

    QtAccordion* accordion() const { return accordion_; }
    QtAccordionPage* parametersPage() const { return parametersPage_; }
    PropertyGrid* parametersGrid() const { return parametersGrid_; }
    BoolParamater* enabledSwitch() const { return enabledSwitch_; }
    ListParameter* itemList() const { return itemList_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Sets every remembered row to its parameter's default; the rows write it into the
    // parameters.
    void reset();
    void refreshParametersPage();

    bool switchUpdate_ = false;
    QtAccordion* accordion_;
    QtAccordionPage* generalPage_;
    QtAccordionPage* parametersPage_;
    PropertyGrid* generalGrid_;
    PropertyGrid* parametersGrid_;
    BoolParamater* enabledSwitch_;
    ListParameter* itemList_;
    // The rows "Reset" restores, by parameter.
    std::map<std::shared_ptr<helper::Parameter>, QPointer<QWidget>> remembered_;
};

} // namespace app::QtView

namespace app {

// The "Filter" dock: one item per filter of the selected device.
class QtFilterSettingsView : public QtView::QtParameterViewBase {
public:
    explicit QtFilterSettingsView(QWidget* parent) : QtParameterViewBase(L"Filter", parent) {}
};

} // namespace app
