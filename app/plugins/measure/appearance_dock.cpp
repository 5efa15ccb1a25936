// The appearance dock: the drawing settings every workspace shares, edited in place.

#include "app/plugins/measure/appearance_dock.h"

#include <mutex>
#include <utility>

#include "app_core/localization.h"
#include "app_core/property_view.h"
#include "measure/measure_appearance.h"
#include "measure/workspace.h"

namespace app {

namespace {

// The kind picks the widget and the value type: Switch is a bool switch, Range an int slider
// bounded by minimum and maximum, and Color an int colour.
enum class RowKind { Switch, Range, Color };
// Store only saves the value; RefreshObjects also calls updateAppearance on every object;
// RefreshLabels sets styleDirty on every workspace.
enum class Effect { Store, RefreshObjects, RefreshLabels };

// Group and label are localization keys, parameter is the settings name, and minimum and maximum
// apply only to Range rows (0 elsewhere).
struct AppearanceRow {
    const char* group;
    const char* label;
    const wchar_t* parameter;
    RowKind kind;
    int minimum;
    int maximum;
    Effect effect;
};

// In the order the rows are added.
constexpr AppearanceRow appearanceRows[] = {
    {"Measure/Miscellaneous", "Measure/ShowOverlay", L"ShowOverlay", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Miscellaneous", "Measure/ShowScaleBar", L"ShowScaleBar", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Objects", "Measure/LineWidth", L"LineWidth", RowKind::Range, 1, 10,
     Effect::RefreshObjects},
    {"Measure/Objects", "Measure/VertexSize", L"EdgeSize", RowKind::Range, 5, 10,
     Effect::RefreshObjects},
    {"Measure/Annotation", "Measure/TextColor", L"AnnotationTextColor", RowKind::Color, 0, 0,
     Effect::RefreshLabels},
    {"Measure/Annotation", "Measure/BorderColor", L"AnnotationBorderColor", RowKind::Color, 0, 0,
     Effect::RefreshLabels},
    {"Measure/Annotation", "Measure/BackgroundColor", L"AnnotationBackColor", RowKind::Color, 0, 0,
     Effect::RefreshLabels},
    {"Measure/Annotation", "Measure/FontSize", L"FontSize", RowKind::Range, 12, 30,
     Effect::RefreshLabels},
    {"Measure/Measurands", "Measure/ShowArea", L"ShowAreaMeasurand", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowArcLength", L"ShowArcLength", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowArcAngle", L"ShowArcAngle", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowRect", L"ShowRectMeasurand", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowPerimeter", L"ShowPerimeterMeasurand", RowKind::Switch, 0,
     0, Effect::Store},
    {"Measure/Measurands", "Measure/ShowDiameter", L"ShowDiameterMeasurand", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowRadius", L"ShowRadiusMeasurand", RowKind::Switch, 0, 0,
     Effect::Store},
    {"Measure/Measurands", "Measure/ShowLength", L"ShowLengthMeasurand", RowKind::Switch, 0, 0,
     Effect::Store},
};

} // namespace

AppearanceDock::AppearanceDock(WorkspacesSource workspaces, ViewFactory createView)
    : workspaces_(std::move(workspaces)), createView_(std::move(createView)) {}

void AppearanceDock::open() {
    // A second open while the dock exists only focuses it.
    if (view) {
        view->focus();
        return;
    }
    // With no factory, or if the factory returns null, nothing opens and view stays null.
    if (!createView_) {
        return;
    }
    view = createView_(Localization::getString("Measure/Appearance"));
    if (!view) {
        return;
    }
    // Closing clears view, so the next open builds a new dock; the row handles stay until then.
    view->onClose += [this](IViewBase*) { view = nullptr; };
    // Handles from an earlier dock are dropped before the new rows are added.
    switches.clear();
    ranges.clear();
    colors.clear();

    // Initial values come from the same singleton that every edit writes to.
    auto& appearance = Measure::MeasureAppearance::Instance();
    const std::wstring page = Localization::getString("Measure/Configuration");
    for (const AppearanceRow& row : appearanceRows) {
        const std::wstring group = Localization::getString(row.group);
        const std::wstring label = Localization::getString(row.label);
        // Copied into a wstring so that each store lambda owns its parameter name after the loop
        // moves on.
        const std::wstring parameter = row.parameter;
        const Effect effect = row.effect;
        // Every edit is stored at once; some also refresh what is already drawn.
        const auto store = [this, parameter, effect](auto value) {
            auto& settings = Measure::MeasureAppearance::Instance();
            settings.setValue(parameter, value);
            if (effect == Effect::Store) {
                return;
            }
            // The workspace list is fetched on every edit, so workspaces added after the dock
            // opened are included.
            for (const auto& workspace : workspaces_()) {
                if (!workspace) {
                    continue;
                }
                // Drawings on other threads read the objects under the workspace's lock.
                std::lock_guard guard(workspace->mutex);
                if (effect == Effect::RefreshObjects) {
                    // For example, setting LineWidth (range 1 to 10) to 4 stores 4, then calls
                    // updateAppearance on each object of each workspace under its lock.
                    for (const auto& object : workspace->objects) {
                        object->updateAppearance();
                    }
                } else {
                    // Annotation edits only mark the workspace; the labels are restyled later, by
                    // whoever reads styleDirty.
                    workspace->styleDirty = true;
                }
            }
        };
        switch (row.kind) {
        case RowKind::Switch: {
            auto handle =
                view->addSwitchProperty(page, group, label, appearance.getBoolValue(parameter));
            // A null handle is still pushed, so each vector keeps one entry per row of its kind,
            // in table order.
            if (handle) {
                handle->onValueChanged += [store](IViewBase*, bool on) { store(on); };
            }
            switches.push_back(handle);
            break;
        }
        case RowKind::Range: {
            auto handle = view->addRangeProperty(
                page, group, label, appearance.getIntValue(parameter), row.minimum, row.maximum);
            if (handle) {
                handle->onValueChanged += [store](IViewBase*, int value) { store(value); };
            }
            ranges.push_back(handle);
            break;
        }
        case RowKind::Color: {
            auto handle =
                view->addColorProperty(page, group, label, appearance.getIntValue(parameter));
            if (handle) {
                handle->onColorChanged += [store](IViewBase*, int color) { store(color); };
            }
            colors.push_back(handle);
            break;
        }
        }
    }
    // Runs once, after all rows have been added.
    view->expandAll();
    view->updateLayout();
    view->focus();
}

} // namespace app
