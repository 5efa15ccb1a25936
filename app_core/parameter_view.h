#pragma once

// IParameterView, the dock that edits the parameters of one item chosen from a list (the filter
// dock).

#include <memory>
#include <string>
#include <vector>

#include "app_core/event.h"

namespace helper {
class Parameter;
}

namespace app {

// A dock that edits the parameters of one item chosen from a list, with an "Enabled:" switch for
// the chosen item (the filter dock: one item per filter). The main view controller fills it and
// reacts to its events; everything runs on the GUI thread.
class IParameterView : public IViewBase {
public:
    // The item list's current entry changed (also through updateItems and setSelectedItem).
    Event<std::wstring> onSelectedItemChanged;
    // The user toggled the "Enabled:" switch (not setEnabledSwitch).
    Event<bool> onEnabledChanged;

    // Enables or disables the whole content of the dock.
    virtual void setEnabled(bool enabled) = 0;
    // Replaces the item list's entries and selects the first.
    virtual void updateItems(const std::vector<std::wstring>& items) = 0;
    virtual std::wstring selectedItem() = 0;
    // Sets the switch without firing onEnabledChanged.
    virtual void setEnabledSwitch(bool enabled) = 0;
    // Selects the entry equal to the text; any other text changes nothing.
    virtual void setSelectedItem(const std::wstring& item) = 0;
    // Removes every parameter row.
    virtual void clearParameters() = 0;
    // One row per parameter and a "Reset" row; the user's edits are written into the
    // parameters.
    virtual void
    addParameters(const std::vector<std::shared_ptr<helper::Parameter>>& parameters) = 0;
};

} // namespace app
