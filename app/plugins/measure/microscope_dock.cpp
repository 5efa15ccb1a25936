// The microscope dock's rows: microscopes and magnifications of the selected device, the unit,
// decimal places and dots per unit of the selected magnification, and the calibration rows.

#include "app/plugins/measure/microscope_dock.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "app_core/localization.h"
#include "app_core/property_view.h"
#include "helper/text.h"
#include "measure/length_unit.h"
#include "measure/line_objects.h"
#include "measure/microscope.h"
#include "measure/workspace.h"

namespace app {

namespace {

// "%f": six decimals.
std::wstring formatted(float value) {
    // The "%f" format gives fixed notation with six decimals, so 12.5f becomes "12.500000". The
    // largest float has 39 integer digits, so even with a sign, the point and six decimals the
    // text fits in the 64-byte buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return helper::utf8_to_wstring(buffer);
}

// Sets `flag` for the lifetime of the object.
class Raised {
public:
    // Keeps the flag's earlier value and restores it on destruction, so nesting works. Inside
    // update's Raised, fillConfigurationRows raises the flag again, and on leaving it restores
    // true rather than false. Only the outer Raised sets it back to false.
    explicit Raised(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~Raised() { flag_ = before_; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
    bool before_;
};

// `name` is a predicate, not a string. The result is the first item it accepts, or null when none
// does or the list is empty.
template <class Item, class Name>
std::shared_ptr<Item> findByName(const std::vector<std::shared_ptr<Item>>& items, Name name) {
    const auto found = std::find_if(items.begin(), items.end(), name);
    return found == items.end() ? nullptr : *found;
}

} // namespace

// Only a reference to the calibration is kept, so the plug-in's Calibration must live as long as
// the dock.
MicroscopeDock::MicroscopeDock(Measure::Calibration& calibration_, Host host_)
    : calibration(calibration_), host(std::move(host_)) {}

// Both the missing workspace and the unselected microscope give null and the same log line, so
// callers only need to check for null.
std::shared_ptr<Measure::Microscope> MicroscopeDock::selectedMicroscope() {
    const auto workspace = host.workspace();
    if (!workspace || !workspace->selectedMicroscope) {
        spdlog::error("PluginMeasure::selectedMicroscope: No Microscope selected.");
        return nullptr;
    }
    return workspace->selectedMicroscope;
}

// Walks workspace, then selected microscope, then its selected magnification. A missing link
// anywhere gives null.
std::shared_ptr<Measure::Configuration> MicroscopeDock::selectedConfig() {
    const auto workspace = host.workspace();
    const auto microscope = workspace ? workspace->selectedMicroscope : nullptr;
    if (!microscope || !microscope->selectedMagnification) {
        spdlog::error("PluginMeasure::selectedConfig: No Microscope magnification selected.");
        return nullptr;
    }
    return microscope->selectedMagnification;
}

void MicroscopeDock::open() {
    // An open dock is refreshed and focused rather than a second view being created.
    if (view) {
        update();
        view->focus();
        return;
    }
    const auto workspace = host.workspace();
    // These lookups may return null (and log an error). The rows are still built, with empty lists
    // and values.
    const auto microscope = selectedMicroscope();
    const auto config = selectedConfig();
    view = host.createView(Localization::getString("Measure/Microscope"));
    // createView gives null when there is no main window; the dock then stays closed and `view`
    // stays null.
    if (!view) {
        return;
    }
    // Closing the dock drops any running calibration without saving it. It also clears `view`, so
    // the next open builds fresh rows.
    view->onClose += [this](IViewBase*) {
        endCalibrationWithoutSaving();
        view = nullptr;
    };
    addRows(workspace, microscope, config);
    // The section of the selected magnification opens expanded, in either language.
    view->selectCategory(Localization::getString("Measure/Microscope"));
    view->focus();
}

void MicroscopeDock::addRows(const std::shared_ptr<Measure::Workspace>& workspace,
                             const std::shared_ptr<Measure::Microscope>& microscope,
                             const std::shared_ptr<Measure::Configuration>& config) {
    // The flag stays raised for the whole build, including the subscriptions. Any change reports
    // the new rows emit while being filled are therefore ignored.
    const Raised filling(fillingRows);
    const std::wstring page = Localization::getString("Measure/Configuration");
    // Without a workspace the microscope list starts empty and nothing is selected.
    const auto names = workspace ? workspace->microscopeNames() : std::vector<std::wstring>{};
    // The full name of the unit: a magnification that kept its first unit says "cm" in its
    // "Unit" text, which is no entry of the lists.
    const std::wstring unit =
        config ? Measure::Units::LengthUnitString(config->unit) : std::wstring();
    const auto units = Measure::Units::unitNamesList();

    // All rows share one page and are grouped into three categories: Microscopes, Microscope and
    // Calibration.
    microscopeList = view->addDynListProperty(page, Localization::getString("Measure/Microscopes"),
                                              Localization::getString("Measure/Microscopes"), names,
                                              microscope ? microscope->name : std::wstring());
    magnificationList = view->addDynListProperty(
        page, Localization::getString("Measure/Microscope"),
        Localization::getString("Measure/Magnification"),
        microscope ? microscope->configNames() : std::vector<std::wstring>{},
        config ? config->name->value.get() : std::wstring());
    calibrationUnitList =
        view->addListProperty(page, Localization::getString("Measure/Calibration"),
                              Localization::getString("Measure/Unit"), units, unit);
    calibrationButton = view->addPushProperty(page, Localization::getString("Measure/Calibration"),
                                              Localization::getString("Measure/Calibration"));
    calibrationLengthRow =
        view->addStringProperty(page, Localization::getString("Measure/Calibration"),
                                Localization::getString("Measure/Length"), L"");
    dotsPerUnitRow = view->addStringProperty(page, Localization::getString("Measure/Calibration"),
                                             Localization::getString("Measure/DotsPerUnit"),
                                             config ? formatted(config->dotsPerUnit->value) : L"");
    unitList = view->addListProperty(page, Localization::getString("Measure/Microscope"),
                                     Localization::getString("Measure/Unit"), units, unit);
    // The value range runs from 0 to Configuration::maxDecimalPlaces. Without a magnification the
    // row shows 0.
    decimalPlacesRow = view->addRangeProperty(page, Localization::getString("Measure/Microscope"),
                                              Localization::getString("Measure/DecimalPlaces"),
                                              config ? config->decimalPlanes->value.load() : 0, 0,
                                              Measure::Configuration::maxDecimalPlaces);
    // Handlers are attached only after every row exists, because some handlers reach other rows
    // (calibration unit into unit list).
    subscribeRows();
    // The button is in its idle state and the length row is locked until a calibration starts;
    // showCalibrationState unlocks it.
    if (calibrationButton) {
        calibrationButton->setButtonText(L"Start");
    }
    if (calibrationLengthRow) {
        calibrationLengthRow->setEnabled(false);
        calibrationLengthRow->setReadOnly(true);
    }
}

// Every row handler except the button's returns early while fillingRows is set. This keeps values
// the dock writes itself from being applied to the model as edits.
void MicroscopeDock::subscribeRows() {
    if (microscopeList) {
        // The selection moves only when a microscope of that name exists. The magnification rows
        // are refilled either way, from whichever microscope is then selected.
        microscopeList->onSelectionChanged += [this](IViewBase*, std::wstring name) {
            const auto workspace = host.workspace();
            if (fillingRows || !workspace) {
                return;
            }
            if (const auto found = findByName(workspace->microscopes,
                                              [&](const auto& m) { return m->name == name; })) {
                workspace->selectedMicroscope = found;
            }
            fillMagnificationRows(workspace->selectedMicroscope);
        };
        // A new microscope is appended under the typed name, but it is not selected.
        microscopeList->onItemAdded += [this](IViewBase*, std::wstring name) {
            const auto workspace = host.workspace();
            if (fillingRows || !workspace) {
                return;
            }
            workspace->microscopes.push_back(std::make_shared<Measure::Microscope>(name));
        };
        microscopeList->onItemRemoved += [this](IViewBase*, std::wstring name) {
            if (!fillingRows) {
                onMicroscopeRemoved(name);
            }
        };
        // Renames the selected microscope, not one looked up by name, so the list's renamed entry
        // is assumed to be the selected one.
        microscopeList->onItemRenamed += [this](IViewBase*, std::wstring name) {
            const auto workspace = host.workspace();
            if (fillingRows || !workspace || !workspace->selectedMicroscope) {
                return;
            }
            workspace->selectedMicroscope->name = name;
        };
    }
    if (magnificationList) {
        // Like the microscope list: select by name if found, then show the selected
        // magnification's unit, decimal places and scale.
        magnificationList->onSelectionChanged += [this](IViewBase*, std::wstring name) {
            const auto workspace = host.workspace();
            const auto microscope = workspace ? workspace->selectedMicroscope : nullptr;
            if (fillingRows || !microscope) {
                return;
            }
            if (const auto found = findByName(microscope->magnifications, [&](const auto& q) {
                    return q->name->value == name;
                })) {
                microscope->selectedMagnification = found;
            }
            if (const auto config = microscope->selectedMagnification) {
                fillConfigurationRows(*config);
            }
        };
        // The new magnification goes to the selected microscope's list; the selection is
        // unchanged.
        magnificationList->onItemAdded += [this](IViewBase*, std::wstring name) {
            const auto workspace = host.workspace();
            if (fillingRows || !workspace || !workspace->selectedMicroscope) {
                return;
            }
            workspace->selectedMicroscope->magnifications.push_back(
                std::make_shared<Measure::Configuration>(name));
        };
        magnificationList->onItemRemoved += [this](IViewBase*, std::wstring name) {
            if (!fillingRows) {
                onMagnificationRemoved(name);
            }
        };
        // The name goes through setValue on the name property rather than being assigned directly.
        magnificationList->onItemRenamed += [this](IViewBase*, std::wstring name) {
            const auto config = fillingRows ? nullptr : selectedConfig();
            if (config) {
                config->name->setValue(name);
            }
        };
    }
    if (calibrationUnitList) {
        // Mirrors the calibration unit into the main unit row outside filling mode. That row's own
        // handler then converts the magnification's unit, so both unit rows lead to the same
        // change.
        calibrationUnitList->onValueChanged += [this](IViewBase*, std::wstring unit) {
            if (!fillingRows && unitList) {
                unitList->setValue(unit);
            }
        };
    }
    if (unitList) {
        unitList->onValueChanged += [this](IViewBase*, std::wstring unit) {
            if (!fillingRows) {
                onUnitChanged(unit);
            }
        };
    }
    if (decimalPlacesRow) {
        decimalPlacesRow->onValueChanged += [this](IViewBase*, int places) {
            const auto config = fillingRows ? nullptr : selectedConfig();
            if (config) {
                config->decimalPlanes->setValue(places);
            }
        };
    }
    if (dotsPerUnitRow) {
        dotsPerUnitRow->onValueChanged += [this](IViewBase*, std::wstring value) {
            if (!fillingRows) {
                onDotsPerUnitChanged(value);
            }
        };
    }
    if (calibrationButton) {
        // The button is not gated by fillingRows, since the dock never clicks it itself.
        calibrationButton->onClick += [this](IViewBase*) { onCalibrationButton(); };
    }
    if (calibrationLengthRow) {
        calibrationLengthRow->onValueChanged += [this](IViewBase*, std::wstring value) {
            if (!fillingRows) {
                onCalibrationLength(value);
            }
        };
    }
}

// Does nothing, apart from a warning, unless the dock is open and the workspace, microscope and
// magnification all exist. Only then is a running calibration cancelled and the rows refilled.
void MicroscopeDock::update() {
    if (!view) {
        return;
    }
    const auto workspace = host.workspace();
    if (!workspace) {
        spdlog::warn("MicroscopeDock::updateSettingsDialog: No Workspace selected.");
        return;
    }
    const auto microscope = workspace->selectedMicroscope;
    if (!microscope) {
        spdlog::warn("MicroscopeDock::updateSettingsDialog: No Microscope selected.");
        return;
    }
    const auto config = microscope->selectedMagnification;
    if (!config) {
        spdlog::warn("MicroscopeDock::updateSettingsDialog: No Magnification-config selected.");
        return;
    }
    // Cancelling comes first so the lists are enabled and the button reset before they show the
    // new selection.
    cancelCalibration();
    const Raised filling(fillingRows);
    if (microscopeList) {
        // The entries are replaced before the value is set, so the selected name is already among
        // them.
        microscopeList->setValues(workspace->microscopeNames());
        microscopeList->setValue(microscope->name);
    }
    if (magnificationList) {
        magnificationList->setValues(microscope->configNames());
        magnificationList->setValue(config->name->value);
    }
    fillConfigurationRows(*config);
}

// The magnification entries are refreshed even when nothing is selected. In that case the unit,
// decimal and scale rows keep their old values.
void MicroscopeDock::fillMagnificationRows(const std::shared_ptr<Measure::Microscope>& microscope) {
    if (!microscope || !magnificationList) {
        return;
    }
    const Raised filling(fillingRows);
    magnificationList->setValues(microscope->configNames());
    const auto config = microscope->selectedMagnification;
    if (!config) {
        return;
    }
    magnificationList->setValue(config->name->value);
    fillConfigurationRows(*config);
}

void MicroscopeDock::fillConfigurationRows(const Measure::Configuration& config) {
    const Raised filling(fillingRows);
    // The same unit text goes to both unit rows, so the calibration's unit always matches the
    // magnification's.
    if (unitList) {
        unitList->setValue(Measure::Units::LengthUnitString(config.unit));
    }
    if (calibrationUnitList) {
        calibrationUnitList->setValue(Measure::Units::LengthUnitString(config.unit));
    }
    if (decimalPlacesRow) {
        decimalPlacesRow->setValue(config.decimalPlanes->value);
    }
    if (dotsPerUnitRow) {
        dotsPerUnitRow->setValue(formatted(config.dotsPerUnit->value));
    }
}

// Removals of names that no longer exist are ignored. The list row has already dropped the entry
// before this runs.
void MicroscopeDock::onMicroscopeRemoved(const std::wstring& name) {
    const auto workspace = host.workspace();
    if (!workspace) {
        return;
    }
    auto& list = workspace->microscopes;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& m) { return m->name == name; });
    if (found == list.end()) {
        return;
    }
    // Refused for the last microscope: the list row, which already removed it, is filled again
    // from the model.
    if (list.size() == 1) {
        // A device always keeps one microscope: the row shows it again.
        const Raised filling(fillingRows);
        if (microscopeList) {
            microscopeList->setValues(workspace->microscopeNames());
            microscopeList->setValue(list.front()->name);
        }
        return;
    }
    // Compared before erase, since the iterator is invalid afterwards.
    const bool wasSelected = *found == workspace->selectedMicroscope;
    list.erase(found);
    // Removing an unselected microscope changes nothing shown; the list row already lacks it.
    if (!wasSelected) {
        return;
    }
    // The first remaining microscope becomes selected. With [A, B, C] and B selected, removing B
    // selects A and shows A's magnifications.
    workspace->selectedMicroscope = list.front();
    {
        const Raised filling(fillingRows);
        if (microscopeList) {
            microscopeList->setValues(workspace->microscopeNames());
            microscopeList->setValue(list.front()->name);
        }
    }
    fillMagnificationRows(list.front());
}

void MicroscopeDock::onMagnificationRemoved(const std::wstring& name) {
    const auto workspace = host.workspace();
    const auto microscope = workspace ? workspace->selectedMicroscope : nullptr;
    if (!microscope) {
        return;
    }
    auto& list = microscope->magnifications;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& q) { return q->name->value == name; });
    if (found == list.end()) {
        return;
    }
    // Refilling the magnification rows restores the entry the list row already removed.
    if (list.size() == 1) {
        // A microscope always keeps one magnification: the row shows it again.
        fillMagnificationRows(microscope);
        return;
    }
    const bool wasSelected = *found == microscope->selectedMagnification;
    list.erase(found);
    if (!wasSelected) {
        return;
    }
    // The first remaining magnification becomes selected and its rows are shown.
    microscope->selectedMagnification = list.front();
    fillMagnificationRows(microscope);
}

void MicroscopeDock::onUnitChanged(const std::wstring& unit) {
    const auto config = selectedConfig();
    if (!config) {
        return;
    }
    // The calibration unit row is updated quietly; otherwise its handler would set the unit row
    // back and recurse.
    if (calibrationUnitList) {
        const Raised filling(fillingRows);
        calibrationUnitList->setValue(unit);
    }
    const auto newUnit = Measure::Units::LengthUnitFromString(unit);
    // Choosing the unit already in use stops here, so the scale is not converted twice.
    if (newUnit == config->unit) {
        return;
    }
    config->setUnit(newUnit);
    // The scale is now counted in the new unit: show the converted value at once.
    if (dotsPerUnitRow) {
        const Raised filling(fillingRows);
        dotsPerUnitRow->setValue(formatted(config->dotsPerUnit->value));
    }
}

// A valid number updates the scale and marks the row valid without rewriting its text. Any
// failure, including a thrown exception, marks the row invalid and leaves the stored value as it
// was.
void MicroscopeDock::onDotsPerUnitChanged(const std::wstring& value) {
    const auto config = selectedConfig();
    if (!config) {
        return;
    }
    try {
        std::string number = helper::wstring_to_utf8(value);
        // Only the first comma becomes a point: "12,5" parses as 12.5, while "1,2,3" still fails
        // isFloat.
        if (const auto comma = number.find(','); comma != std::string::npos) {
            number[comma] = '.';
        }
        if (helper::isFloat(number)) {
            // stof can still throw out_of_range for text that passes isFloat, such as "1e60". The
            // catch below then marks the row invalid.
            config->dotsPerUnit->setValue(std::stof(number));
            if (dotsPerUnitRow) {
                dotsPerUnitRow->setValid(true);
            }
            return;
        }
    } catch (const std::exception&) {
        // Marked invalid below.
    }
    if (dotsPerUnitRow) {
        dotsPerUnitRow->setValid(false);
    }
}

// --- calibration ---------------------------------------------------------------------------------

void MicroscopeDock::onCalibrationButton() {
    // Without a workspace the click only returns to the Select tool.
    const auto workspace = host.workspace();
    if (!workspace) {
        host.selectTool();
        return;
    }
    if (!calibration.active) {
        // The calibration line is started across the current frame's width and height.
        const auto format = host.videoFormat();
        calibration.start(workspace, static_cast<int>(format.width),
                          static_cast<int>(format.height));
        if (calibrationButton) {
            calibrationButton->setButtonText(L"Save");
        }
    } else {
        // The magnification is taken before saving so that its new dots per unit can be shown
        // afterwards.
        const auto config = workspace->selectedConfiguration();
        calibration.save();
        // Save may leave the calibration running. The button then keeps its save text and the
        // selection rows stay locked.
        if (!calibration.active) {
            if (config && dotsPerUnitRow) {
                const Raised filling(fillingRows);
                dotsPerUnitRow->setValue(formatted(config->dotsPerUnit->value));
            }
            if (calibrationButton) {
                calibrationButton->setButtonText(L"Start");
            }
        }
    }
    // Runs after both branches, so the rows always reflect whether the calibration is active after
    // this click.
    showCalibrationState(calibration.active);
    host.selectTool();
}

// While calibrating, only the length row is editable. The microscope, magnification and decimal
// rows are locked so the selection cannot change under the calibration.
void MicroscopeDock::showCalibrationState(bool active) {
    if (calibrationLengthRow) {
        calibrationLengthRow->setEnabled(active);
        calibrationLengthRow->setReadOnly(!active);
    }
    if (microscopeList) {
        microscopeList->setEnabled(!active);
    }
    if (magnificationList) {
        magnificationList->setEnabled(!active);
    }
    if (decimalPlacesRow) {
        decimalPlacesRow->setEnabled(!active);
    }
}

// The Save button follows the length's validity, so an unusable length cannot be saved. "abc"
// fails isFloat and keeps the old reference length. "1e60" makes stof throw, which resets it to
// the default.
void MicroscopeDock::onCalibrationLength(const std::wstring& value) {
    bool valid = false;
    try {
        const std::string number = helper::wstring_to_utf8(value);
        // Only a positive length calibrates: zero or less would give no scale.
        valid = helper::isFloat(number) && calibration.setReferenceLength(std::stof(number));
    } catch (const std::exception&) {
        calibration.referenceLength = Measure::Calibration::defaultReferenceLength;
        valid = false;
    }
    if (calibrationLengthRow) {
        calibrationLengthRow->setValid(valid);
    }
    if (calibrationButton) {
        calibrationButton->setEnabled(valid);
    }
}

// Does nothing when no calibration is running, so close and update can call it at any time.
void MicroscopeDock::endCalibrationWithoutSaving() {
    if (calibration.active) {
        calibration.cancel();
    }
}

// The model is reset even with the dock closed. The rows are touched only while it is open.
void MicroscopeDock::cancelCalibration() {
    endCalibrationWithoutSaving();
    if (!view) {
        return;
    }
    if (calibrationButton) {
        calibrationButton->setButtonText(L"Start");
    }
    if (microscopeList) {
        microscopeList->setEnabled(true);
    }
    if (magnificationList) {
        magnificationList->setEnabled(true);
    }
    if (decimalPlacesRow) {
        decimalPlacesRow->setEnabled(true);
    }
}

} // namespace app
