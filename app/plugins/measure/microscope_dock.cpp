// The microscope dock: microscopes and magnifications of the selected device, the unit, decimal
// places and dots per unit of the selected magnification, and the calibration rows.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "app/core/localization.h"
#include "app/core/property_view.h"
#include "app/core/video_device_controller.h"
#include "app/plugins/measure/plugin_measure.h"
#include "helper/text.h"
#include "measure/length_unit.h"
#include "measure/line_objects.h"
#include "measure/microscope.h"
#include "measure/workspace.h"

namespace app {

namespace {

// "%f": six decimals.
std::wstring formatted(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return helper::utf8_to_wstring(buffer);
}

// Sets `flag` for the lifetime of the object.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~Raised() { flag_ = before_; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
    bool before_;
};

template <class Item, class Name>
std::shared_ptr<Item> findByName(const std::vector<std::shared_ptr<Item>>& items, Name name) {
    const auto found = std::find_if(items.begin(), items.end(), name);
    return found == items.end() ? nullptr : *found;
}

} // namespace

void PluginMeasure::createSettingsDialog() {
    if (microscopeView) {
        updateSettingsDialog();
        microscopeView->focus();
        return;
    }
    if (!context) {
        return;
    }
    const auto workspace = currentWorkspace<Measure::Workspace>();
    const auto microscope = selectedMicroscope();
    const auto config = selectedConfig();
    microscopeView = context->createPropertyView(Localization::getString("Measure/Microscope"));
    if (!microscopeView) {
        return;
    }
    microscopeView->onClose += [this](IViewBase*) {
        endCalibrationWithoutSaving();
        microscopeView = nullptr;
    };
    addMicroscopeRows(workspace, microscope, config);
    // The section of the selected magnification opens expanded, in either language.
    microscopeView->selectCategory(Localization::getString("Measure/Microscope"));
    microscopeView->focus();
}

void PluginMeasure::addMicroscopeRows(const std::shared_ptr<Measure::Workspace>& workspace,
                                      const std::shared_ptr<Measure::Microscope>& microscope,
                                      const std::shared_ptr<Measure::Configuration>& config) {
    const Raised filling(fillingRows);
    const std::wstring page = Localization::getString("Measure/Configuration");
    const auto names = workspace ? workspace->microscopeNames() : std::vector<std::wstring>{};
    // The full name of the unit: a magnification that kept its first unit says "cm" in its
    // "Unit" text, which is no entry of the lists.
    const std::wstring unit =
        config ? Measure::Units::LengthUnitString(config->unit) : std::wstring();
    const auto units = Measure::Units::unitNamesList();

    microscopeList =
        microscopeView->addDynListProperty(page, Localization::getString("Measure/Microscopes"),
                                           Localization::getString("Measure/Microscopes"), names,
                                           microscope ? microscope->name : std::wstring());
    magnificationList = microscopeView->addDynListProperty(
        page, Localization::getString("Measure/Microscope"),
        Localization::getString("Measure/Magnification"),
        microscope ? microscope->configNames() : std::vector<std::wstring>{},
        config ? config->name->value : std::wstring());
    calibrationUnitList =
        microscopeView->addListProperty(page, Localization::getString("Measure/Calibration"),
                                        Localization::getString("Measure/Unit"), units, unit);
    calibrationButton =
        microscopeView->addPushProperty(page, Localization::getString("Measure/Calibration"),
                                        Localization::getString("Measure/Calibration"));
    calibrationLengthRow =
        microscopeView->addStringProperty(page, Localization::getString("Measure/Calibration"),
                                          Localization::getString("Measure/Length"), L"");
    dotsPerUnitRow =
        microscopeView->addStringProperty(page, Localization::getString("Measure/Calibration"),
                                          Localization::getString("Measure/DotsPerUnit"),
                                          config ? formatted(config->dotsPerUnit->value) : L"");
    unitList =
        microscopeView->addListProperty(page, Localization::getString("Measure/Microscope"),
                                        Localization::getString("Measure/Unit"), units, unit);
    decimalPlacesRow = microscopeView->addRangeProperty(
        page, Localization::getString("Measure/Microscope"),
        Localization::getString("Measure/DecimalPlaces"), config ? config->decimalPlanes->value : 0,
        0, Measure::Configuration::maxDecimalPlaces);
    subscribeMicroscopeRows();
    if (calibrationButton) {
        calibrationButton->setButtonText(L"Start");
    }
    if (calibrationLengthRow) {
        calibrationLengthRow->setEnabled(false);
        calibrationLengthRow->setReadOnly(true);
    }
}

void PluginMeasure::subscribeMicroscopeRows() {
    if (microscopeList) {
        microscopeList->onSelectionChanged += [this](IViewBase*, std::wstring name) {
            const auto workspace = currentWorkspace<Measure::Workspace>();
            if (fillingRows || !workspace) {
                return;
            }
            if (const auto found = findByName(workspace->microscopes,
                                              [&](const auto& m) { return m->name == name; })) {
                workspace->selectedMicroscope = found;
            }
            fillMagnificationRows(workspace->selectedMicroscope);
        };
        microscopeList->onItemAdded += [this](IViewBase*, std::wstring name) {
            const auto workspace = currentWorkspace<Measure::Workspace>();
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
        microscopeList->onItemRenamed += [this](IViewBase*, std::wstring name) {
            const auto workspace = currentWorkspace<Measure::Workspace>();
            if (fillingRows || !workspace || !workspace->selectedMicroscope) {
                return;
            }
            workspace->selectedMicroscope->name = name;
        };
    }
    if (magnificationList) {
        magnificationList->onSelectionChanged += [this](IViewBase*, std::wstring name) {
            const auto workspace = currentWorkspace<Measure::Workspace>();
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
        magnificationList->onItemAdded += [this](IViewBase*, std::wstring name) {
            const auto workspace = currentWorkspace<Measure::Workspace>();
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
        magnificationList->onItemRenamed += [this](IViewBase*, std::wstring name) {
            const auto config = fillingRows ? nullptr : selectedConfig();
            if (config) {
                config->name->setValue(name);
            }
        };
    }
    if (calibrationUnitList) {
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

void PluginMeasure::updateSettingsDialog() {
    if (!microscopeView) {
        return;
    }
    const auto workspace = currentWorkspace<Measure::Workspace>();
    if (!workspace) {
        spdlog::warn("PluginMeasure::updateSettingsDialog: No Workspace selected.");
        return;
    }
    const auto microscope = workspace->selectedMicroscope;
    if (!microscope) {
        spdlog::warn("PluginMeasure::updateSettingsDialog: No Microscope selected.");
        return;
    }
    const auto config = microscope->selectedMagnification;
    if (!config) {
        spdlog::warn("PluginMeasure::updateSettingsDialog: No Magnification-config selected.");
        return;
    }
    cancelCalibration();
    const Raised filling(fillingRows);
    if (microscopeList) {
        microscopeList->setValues(workspace->microscopeNames());
        microscopeList->setValue(microscope->name);
    }
    if (magnificationList) {
        magnificationList->setValues(microscope->configNames());
        magnificationList->setValue(config->name->value);
    }
    fillConfigurationRows(*config);
}

void PluginMeasure::fillMagnificationRows(const std::shared_ptr<Measure::Microscope>& microscope) {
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

void PluginMeasure::fillConfigurationRows(const Measure::Configuration& config) {
    const Raised filling(fillingRows);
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

void PluginMeasure::onMicroscopeRemoved(const std::wstring& name) {
    const auto workspace = currentWorkspace<Measure::Workspace>();
    if (!workspace) {
        return;
    }
    auto& list = workspace->microscopes;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const auto& m) { return m->name == name; });
    if (found == list.end()) {
        return;
    }
    if (list.size() == 1) {
        // A device always keeps one microscope: the row shows it again.
        const Raised filling(fillingRows);
        if (microscopeList) {
            microscopeList->setValues(workspace->microscopeNames());
            microscopeList->setValue(list.front()->name);
        }
        return;
    }
    const bool wasSelected = *found == workspace->selectedMicroscope;
    list.erase(found);
    if (!wasSelected) {
        return;
    }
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

void PluginMeasure::onMagnificationRemoved(const std::wstring& name) {
    const auto workspace = currentWorkspace<Measure::Workspace>();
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
    microscope->selectedMagnification = list.front();
    fillMagnificationRows(microscope);
}

void PluginMeasure::onUnitChanged(const std::wstring& unit) {
    const auto config = selectedConfig();
    if (!config) {
        return;
    }
    if (calibrationUnitList) {
        const Raised filling(fillingRows);
        calibrationUnitList->setValue(unit);
    }
    const auto newUnit = Measure::Units::LengthUnitFromString(unit);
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

void PluginMeasure::onDotsPerUnitChanged(const std::wstring& value) {
    const auto config = selectedConfig();
    if (!config) {
        return;
    }
    try {
        std::string number = helper::wstring_to_utf8(value);
        if (const auto comma = number.find(','); comma != std::string::npos) {
            number[comma] = '.';
        }
        if (helper::isFloat(number)) {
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

void PluginMeasure::onCalibrationButton() {
    const auto workspace = currentWorkspace<Measure::Workspace>();
    if (!workspace) {
        selectToolType(Measure::Select);
        return;
    }
    if (!calibration.active) {
        const auto device = context ? context->device() : nullptr;
        const auto format = device ? device->videoformatCurrent() : zor_imagesource::video_format{};
        calibration.start(workspace, static_cast<int>(format.width),
                          static_cast<int>(format.height));
        if (calibrationButton) {
            calibrationButton->setButtonText(L"Save");
        }
    } else {
        const auto config = workspace->selectedConfiguration();
        calibration.save();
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
    showCalibrationState(calibration.active);
    selectToolType(Measure::Select);
}

void PluginMeasure::showCalibrationState(bool active) {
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

void PluginMeasure::onCalibrationLength(const std::wstring& value) {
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

void PluginMeasure::endCalibrationWithoutSaving() {
    if (calibration.active) {
        calibration.cancel();
    }
}

void PluginMeasure::cancelCalibration() {
    endCalibrationWithoutSaving();
    if (!microscopeView) {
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
