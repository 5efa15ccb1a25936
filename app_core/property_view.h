#pragma once

// IPropertyView, a property dock as controllers and plug-ins fill it, and the handles of its rows
// through which they change a row and hear the user's edits.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_core/event.h"
#include "zorgx/value_dim_function.h"

namespace helper {
class Parameter;
}

namespace app {

// Handles of the rows of a property dock. Every add operation of IPropertyView hands one back;
// through it the controller changes the row later and hears the user's edits, with the handle
// itself as the sender. A handle does not keep its row alive: once the dock dropped the row
// (IPropertyView::clear, or the dock's end), the handle's operations do nothing and its events
// stay silent.
class IPropertyViewParameter : public IViewBase {
public:
    // Enables or disables the row's label and editor together.
    virtual void setEnabled(bool enabled) = 0;
};

// An integer row.
class IPropertyViewRangeParameter : public IPropertyViewParameter {
public:
    Event<int> onValueChanged;

    virtual void setMinimum(int minimum) = 0;
    virtual void setMaximum(int maximum) = 0;
    // Clamped to the row's range.
    virtual void setValue(int value) = 0;
};

// A float row with slider and number box.
class IPropertyViewAbsParameter : public IPropertyViewParameter {
public:
    Event<float> onValueChanged;

    virtual void setMinimum(float minimum) = 0;
    virtual void setMaximum(float maximum) = 0;
    virtual void setValue(float value) = 0;
    virtual void setDimFunction(zorgx::ValueDimFunction function) = 0;
    // The unit shown after the number.
    virtual void setSuffix(const std::wstring& suffix) {
        (void)suffix;
        throw std::runtime_error("IPropertyViewAbsParameter::setSuffix: Not implemented");
    }
};

// An exposure-time row (seconds).
class IPropertyViewExposureParameter : public IPropertyViewParameter {
public:
    Event<float> onValueChanged;

    virtual void setMinimum(float minimum) = 0;
    virtual void setMaximum(float maximum) = 0;
    virtual void setValue(float seconds) = 0;
    virtual void setDimFunction(zorgx::ValueDimFunction function) = 0;
    // Repaints the row.
    virtual void update() {}
};

// A row choosing one of a fixed set of texts.
class IPropertyViewListParameter : public IPropertyViewParameter {
public:
    Event<std::wstring> onValueChanged;

    virtual void setValues(const std::vector<std::wstring>& values) = 0;
    // Selects the entry with exactly this text; any other text changes nothing.
    virtual void setValue(const std::wstring& value) = 0;
    virtual std::wstring value() = 0;
};

// A check-box row.
class IPropertyViewSwitchParamater : public IPropertyViewParameter {
public:
    Event<bool> onValueChanged;

    virtual void setValue(bool value) = 0;
};

// A colour button; colours are 0xAARRGGBB, and chosen colours always have alpha 0xFF.
class IPropertyViewColorParameter : public IPropertyViewParameter {
public:
    Event<int> onColorChanged;

    // Shows the colour without firing onColorChanged.
    virtual void setValue(int color) = 0;
};

// A text row, read-only until setReadOnly(false).
class IPropertyViewStringParameter : public IPropertyViewParameter {
public:
    Event<std::wstring> onValueChanged;

    virtual void setValue(const std::wstring& value) = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // A red border when not valid.
    virtual void setValid(bool valid) = 0;
    // The text last given to setValue.
    virtual std::wstring value() = 0;
};

// An editable list of uniquely named entries with "Add" and "Remove".
class IPropertyViewDynListParameter : public IPropertyViewParameter {
public:
    Event<std::wstring> onSelectionChanged;
    // The new text of the edited entry.
    Event<std::wstring> onItemRenamed;
    Event<std::wstring> onItemAdded;
    Event<std::wstring> onItemRemoved;

    virtual void setValues(const std::vector<std::wstring>& values) = 0;
    virtual void setValue(const std::wstring& value) = 0;
    virtual std::wstring value() = 0;
};

// A file or folder name with a browse button; the row opens no dialog itself.
class IPropertyViewFilenameParameter : public IPropertyViewParameter {
public:
    Event<std::wstring> onValueChanged;
    Event<> onBrowse;

    // Shows the name without firing onValueChanged.
    virtual void setValue(const std::wstring& value) = 0;
    virtual std::wstring value() = 0;
};

// A push button.
class IPropertyViewPushParamater : public IPropertyViewParameter {
public:
    Event<> onClick;

    virtual void setButtonText(const std::wstring& text) = 0;
    // The label beside the button.
    virtual void setDescText(const std::wstring& text) = 0;
};

// A dock of property rows arranged in pages and groups. The property-view controller fills the
// camera's "Properties" dock through it, plug-ins their own docks. All operations and events run
// on the GUI thread.
//
// Rebuilding, as the controller does when the selected device changes: remember
// selectedCategory(); startUpdate with a function that calls beginUpdate, drops the old handles,
// clear(), adds pages and rows, selectCategory(remembered) and endUpdate.
class IPropertyView : public IViewBase {
public:
    using Parameters = std::vector<std::shared_ptr<helper::Parameter>>;

    Event<> onClose;  // the dock closes (by the user or by close())
    Event<> onReset;  // the "Reset" button (docks with buttons only)
    Event<> onUpdate; // the "Update" button (docks with buttons only)

    virtual void close() = 0;
    // Removes every page and row.
    virtual void clear() = 0;
    // Removes the first widget of the first page with this title that holds one; the page
    // stays. An unknown title does nothing.
    virtual void clear(const std::wstring& page) = 0;
    // Creates the page and the group when missing.
    virtual void addPage(const std::wstring& page, const std::wstring& group) = 0;
    virtual void updateLayout() = 0;
    // The title of the first expanded page; empty when none is.
    virtual std::wstring selectedCategory() = 0;
    // Expands that page (the first page for an empty title); an unknown title does nothing.
    virtual void selectCategory(const std::wstring& page) = 0;
    // One row per parameter under the group `title`; the user's edits are written into the
    // parameters.
    virtual void addParameters(const std::wstring& title, const Parameters& parameters) = 0;

    virtual std::shared_ptr<IPropertyViewPushParamater>
    addPushProperty(const std::wstring& page, const std::wstring& group,
                    const std::wstring& label) = 0;
    virtual std::shared_ptr<IPropertyViewSwitchParamater>
    addSwitchProperty(const std::wstring& page, const std::wstring& group,
                      const std::wstring& label, bool value) = 0;
    virtual std::shared_ptr<IPropertyViewRangeParameter>
    addRangeProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                     int value, int minimum, int maximum) = 0;
    virtual std::shared_ptr<IPropertyViewColorParameter> addColorProperty(const std::wstring& page,
                                                                          const std::wstring& group,
                                                                          const std::wstring& label,
                                                                          int color) = 0;
    virtual std::shared_ptr<IPropertyViewAbsParameter>
    addAbsProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                   float value, float minimum, float maximum) = 0;
    // Seconds.
    virtual std::shared_ptr<IPropertyViewExposureParameter>
    addExposureProperty(const std::wstring& page, const std::wstring& group,
                        const std::wstring& label, float value, float minimum, float maximum) = 0;
    virtual std::shared_ptr<IPropertyViewListParameter>
    addListProperty(const std::wstring& page, const std::wstring& group, const std::wstring& label,
                    const std::vector<std::wstring>& values, const std::wstring& selected) = 0;
    virtual std::shared_ptr<IPropertyViewDynListParameter>
    addDynListProperty(const std::wstring& page, const std::wstring& group,
                       const std::wstring& label, const std::vector<std::wstring>& values,
                       const std::wstring& selected) = 0;
    virtual std::shared_ptr<IPropertyViewStringParameter>
    addStringProperty(const std::wstring& page, const std::wstring& group,
                      const std::wstring& label, const std::wstring& text) = 0;
    virtual std::shared_ptr<IPropertyViewFilenameParameter>
    addFilenameParameter(const std::wstring& page, const std::wstring& group,
                         const std::wstring& label, const std::wstring& filename) {
        (void)page;
        (void)group;
        (void)label;
        (void)filename;
        throw std::runtime_error("addFilenameParameter: not implemented!");
    }

    // Remembers which pages are expanded; loadPageLayout restores that (deferred) when the
    // dock has the same number of pages again.
    virtual void savePagelayout() = 0;
    virtual void loadPageLayout() = 0;
    // Raises the dock.
    virtual void focus() = 0;
    // Suspend and resume repainting around a rebuild.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // Calls the function when it is set.
    virtual void startUpdate(const std::function<void()>& work) {
        if (work) {
            work();
        }
    }
    virtual void expandAll() = 0;
};

} // namespace app
