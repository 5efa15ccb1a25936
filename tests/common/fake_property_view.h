/*
 * Stands in for the application's property dock so controllers can be driven without a display.
 * Each add operation goes through the private add<Row>, which logs the call, builds a typed fake
 * row, stamps it with its page, group and label in UTF-8, and keeps it in `rows`. Tests then find
 * rows again with row() or first(), and act as the user through edit(), click(), choose(),
 * select(), add(), remove() and rename(). Those methods raise the same events a real dock would.
 * Setting `refuse_rows` makes every add return null while still logging it, so a controller's
 * handling of a missing handle can be checked.
 */
#pragma once

// A property dock for controller tests: it records every call as a line of text and hands out
// row handles that follow the dock's value rule (setting the value a row holds does nothing; any
// other value is stored and reported through onValueChanged, exactly like a user's edit).

#include <memory>
#include <string>
#include <vector>

#include "app_core/property_view.h"
#include "helper/text.h"

namespace test_fakes {

using Calls = std::vector<std::string>;

// Converts through the helper's UTF-8 routine, so the call log and the stored row positions can be
// compared with plain narrow string literals in tests.
inline std::string narrow(const std::wstring& text) {
    return helper::wstring_to_utf8(text);
}

// What every fake row has: its position in the dock and its enabled state.
struct FakeRowBase {
    // UTF-8 copies of the names given to the add operation; row() and first() compare against
    // these, so lookups must use the same spelling.
    std::string page, group, label;
    bool enabled = true;
};

// The equality check means a controller writing back the value a row already holds raises no
// event. With value 5, setValue(5) is silent and setValue(7) stores 7 and fires once. Minimum and
// maximum are only stored; setValue does not compare against them.
class FakeRangeRow : public app::IPropertyViewRangeParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setMinimum(int m) override { minimum = m; }
    void setMaximum(int m) override { maximum = m; }
    void setValue(int v) override {
        if (v == value) {
            return;
        }
        value = v;
        onValueChanged(this, v);
    }
    // A user's edit.
    void edit(int v) { setValue(v); }
    // The add operation assigns these directly, so the initial value never raises onValueChanged.
    int value = 0, minimum = 0, maximum = 0;
};

class FakeAbsRow : public app::IPropertyViewAbsParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setMinimum(float m) override { minimum = m; }
    void setMaximum(float m) override { maximum = m; }
    void setValue(float v) override {
        // Recorded before the equality check, so every value a controller pushes is kept, repeats
        // included. A row at 2.5 that is set to 2.5 twice gains two entries and fires no event.
        values_set.push_back(v);
        // Exact float comparison: a value that differs only by rounding counts as a change and
        // fires.
        if (v == value) {
            return;
        }
        value = v;
        onValueChanged(this, v);
    }
    void setDimFunction(zorgx::ValueDimFunction f) override { dim = f; }
    void setSuffix(const std::wstring& s) override { suffix = s; }
    void edit(float v) { setValue(v); }
    float value = 0, minimum = 0, maximum = 0;
    std::vector<float> values_set;
    zorgx::ValueDimFunction dim = zorgx::ValueDimFunction::Linear;
    std::wstring suffix;
};

class FakeExposureRow : public app::IPropertyViewExposureParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setMinimum(float m) override { minimum = m; }
    void setMaximum(float m) override { maximum = m; }
    void setValue(float v) override {
        // As in the absolute row, every requested value is kept, even one equal to the current
        // value.
        values_set.push_back(v);
        if (v == value) {
            return;
        }
        value = v;
        onValueChanged(this, v);
    }
    void setDimFunction(zorgx::ValueDimFunction f) override { dim = f; }
    // Only counts the request; value and bounds stay as they are.
    void update() override { ++redraws; }
    void edit(float v) { setValue(v); }
    float value = 0, minimum = 0, maximum = 0;
    std::vector<float> values_set;
    zorgx::ValueDimFunction dim = zorgx::ValueDimFunction::Linear;
    int redraws = 0;
};

class FakeSwitchRow : public app::IPropertyViewSwitchParamater, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setValue(bool v) override {
        if (v == value) {
            return;
        }
        value = v;
        onValueChanged(this, v);
    }
    void edit(bool v) { setValue(v); }
    bool value = false;
};

class FakeListRow : public app::IPropertyViewListParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    // Replaces the choices but leaves `current` untouched, even if it is no longer among them.
    void setValues(const std::vector<std::wstring>& v) override { entries = v; }
    void setValue(const std::wstring& v) override {
        if (v == current) {
            return;
        }
        // A linear scan decides whether the value is one of the offered entries. With entries {A,
        // B}, setValue(C) changes nothing and fires nothing. A current value that addListProperty
        // seeded outside the list stays until a listed one is set.
        bool known = false;
        for (const auto& entry : entries) {
            known = known || entry == v;
        }
        if (!known) {
            return;
        }
        current = v;
        onValueChanged(this, v);
    }
    std::wstring value() override { return current; }
    void edit(const std::wstring& v) { setValue(v); }
    std::vector<std::wstring> entries;
    std::wstring current;
};

class FakePushRow : public app::IPropertyViewPushParamater, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setButtonText(const std::wstring& t) override { text = t; }
    // The description is dropped and not recorded anywhere.
    void setDescText(const std::wstring&) override {}
    // Fires regardless of `enabled`, so tests can also click a row the controller has disabled.
    void click() { onClick(this); }
    std::wstring text;
};

// A text row; a user's edit is edit(text).
class FakeStringRow : public app::IPropertyViewStringParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setValue(const std::wstring& v) override {
        if (v == current) {
            return;
        }
        current = v;
        onValueChanged(this, v);
    }
    void setReadOnly(bool r) override { readOnly = r; }
    void setValid(bool v) override { valid = v; }
    std::wstring value() override { return current; }
    void edit(const std::wstring& v) { setValue(v); }
    std::wstring current;
    // Starts read-only until the controller calls setReadOnly(false).
    bool readOnly = true;
    bool valid = true;
};

// A colour button: choose(colour) is the user picking a colour in the dialog.
class FakeColorRow : public app::IPropertyViewColorParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    // A controller's write is stored as given and raises no onColorChanged.
    void setValue(int c) override { color = c; }
    void choose(int c) {
        // The OR sets the top byte to all ones before storing, so a chosen 0x00336699 is stored
        // and reported as 0xFF336699, which is negative as an int.
        color = static_cast<int>(static_cast<unsigned>(c) | 0xFF000000u);
        onColorChanged(this, color);
    }
    int color = 0;
};

// An editable list with "Add" and "Remove": add(), remove(), rename() and select() are the
// user's actions; setValue of another entry is reported like a selection.
class FakeDynListRow : public app::IPropertyViewDynListParameter, public FakeRowBase {
public:
    void setEnabled(bool on) override { enabled = on; }
    void setValues(const std::vector<std::wstring>& v) override { entries = v; }
    // Unlike the plain list row, any string is accepted here, listed or not, and it is reported
    // through onSelectionChanged.
    void setValue(const std::wstring& v) override {
        if (v == current) {
            return;
        }
        current = v;
        onSelectionChanged(this, v);
    }
    std::wstring value() override { return current; }
    void select(const std::wstring& v) { setValue(v); }
    void add(const std::wstring& v) {
        // Appends even when the entry is already present, so duplicates are possible.
        entries.push_back(v);
        onItemAdded(this, v);
    }
    void remove(const std::wstring& v) {
        // std::erase drops every equal entry. `current` is left as is, even when it named the
        // removed entry.
        std::erase(entries, v);
        onItemRemoved(this, v);
    }
    void rename(const std::wstring& v) {
        // Every entry equal to the current selection takes the new name; for example {a, b} with
        // current a, after rename(c), becomes {c, b} with current c. If current is not listed,
        // only `current` changes.
        for (auto& entry : entries) {
            if (entry == current) {
                entry = v;
            }
        }
        current = v;
        onItemRenamed(this, v);
    }
    std::vector<std::wstring> entries;
    std::wstring current;
};

// The dock. Rows are kept until clear(); `calls` lists the dock operations in order, with
// "add<Kind>:page/group/label" for rows.
class FakePropertyView : public app::IPropertyView {
public:
    // As the main window: the dock goes and says so.
    void close() override {
        // `closed` is set before onClose fires, so handlers already see the dock as closed; the
        // rows themselves are kept.
        calls.push_back("close");
        closed = true;
        onClose(this);
    }
    void clear() override {
        calls.push_back("clear");
        // Tests holding row handles keep them alive through shared ownership, but row() and
        // labels() no longer see them. `selected` and `calls` survive the clear.
        rows.clear();
        pages.clear();
    }
    // This page-wise clear neither removes rows nor logs a call.
    void clear(const std::wstring&) override {}
    void addPage(const std::wstring& page, const std::wstring& group) override {
        calls.push_back("addPage:" + narrow(page) + "/" + narrow(group));
        // Pages are appended without a duplicate check.
        pages.push_back(page);
    }
    void updateLayout() override { calls.push_back("updateLayout"); }
    std::wstring selectedCategory() override { return selected; }
    void selectCategory(const std::wstring& page) override {
        calls.push_back("selectCategory:" + narrow(page));
        selected = page;
    }
    // Parameters added this way create no rows and leave no trace in `calls`.
    void addParameters(const std::wstring&, const Parameters&) override {}

    std::shared_ptr<app::IPropertyViewPushParamater>
    addPushProperty(const std::wstring& p, const std::wstring& g, const std::wstring& l) override {
        return add<FakePushRow>("Push", p, g, l);
    }
    std::shared_ptr<app::IPropertyViewSwitchParamater> addSwitchProperty(const std::wstring& p,
                                                                         const std::wstring& g,
                                                                         const std::wstring& l,
                                                                         bool v) override {
        // add<> returns null when `refuse_rows` is set, so the initial value is only written to a
        // real row. Assigning the field directly keeps the seeding from raising onValueChanged.
        // The other add operations follow the same pattern.
        auto row = add<FakeSwitchRow>("Switch", p, g, l);
        if (row) {
            row->value = v;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewRangeParameter> addRangeProperty(const std::wstring& p,
                                                                       const std::wstring& g,
                                                                       const std::wstring& l, int v,
                                                                       int mn, int mx) override {
        auto row = add<FakeRangeRow>("Range", p, g, l);
        if (row) {
            row->value = v;
            row->minimum = mn;
            row->maximum = mx;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewColorParameter> addColorProperty(const std::wstring& p,
                                                                       const std::wstring& g,
                                                                       const std::wstring& l,
                                                                       int c) override {
        auto row = add<FakeColorRow>("Color", p, g, l);
        if (row) {
            row->color = c;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewAbsParameter> addAbsProperty(const std::wstring& p,
                                                                   const std::wstring& g,
                                                                   const std::wstring& l, float v,
                                                                   float mn, float mx) override {
        auto row = add<FakeAbsRow>("Abs", p, g, l);
        if (row) {
            row->value = v;
            row->minimum = mn;
            row->maximum = mx;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewExposureParameter>
    addExposureProperty(const std::wstring& p, const std::wstring& g, const std::wstring& l,
                        float v, float mn, float mx) override {
        auto row = add<FakeExposureRow>("Exposure", p, g, l);
        if (row) {
            row->value = v;
            row->minimum = mn;
            row->maximum = mx;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewListParameter>
    addListProperty(const std::wstring& p, const std::wstring& g, const std::wstring& l,
                    const std::vector<std::wstring>& values, const std::wstring& sel) override {
        auto row = add<FakeListRow>("List", p, g, l);
        if (row) {
            row->entries = values;
            row->current = sel;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewDynListParameter>
    addDynListProperty(const std::wstring& p, const std::wstring& g, const std::wstring& l,
                       const std::vector<std::wstring>& values, const std::wstring& sel) override {
        auto row = add<FakeDynListRow>("DynList", p, g, l);
        if (row) {
            row->entries = values;
            row->current = sel;
        }
        return row;
    }
    std::shared_ptr<app::IPropertyViewStringParameter>
    addStringProperty(const std::wstring& p, const std::wstring& g, const std::wstring& l,
                      const std::wstring& t) override {
        auto row = add<FakeStringRow>("String", p, g, l);
        if (row) {
            row->current = t;
        }
        return row;
    }
    void savePagelayout() override {}
    void loadPageLayout() override {}
    void focus() override { calls.push_back("focus"); }
    void beginUpdate() override { calls.push_back("beginUpdate"); }
    void endUpdate() override { calls.push_back("endUpdate"); }
    void expandAll() override { calls.push_back("expandAll"); }

    // The row with that label (the first one), of that kind; null when there is none.
    template <class Row>
    std::shared_ptr<Row> row(const std::string& label) const {
        // Matches the label only, so among rows of that kind in different groups the earliest
        // created one wins.
        return first<Row>([&](const Row& r) { return r.label == label; });
    }
    // The row of that group and label (the first one), of that kind; null when there is none.
    template <class Row>
    std::shared_ptr<Row> row(const std::string& group, const std::string& label) const {
        return first<Row>([&](const Row& r) { return r.group == group && r.label == label; });
    }
    // The first row of that kind that matches; null when there is none.
    template <class Row, class Match>
    std::shared_ptr<Row> first(Match&& matches) const {
        for (const auto& r : rows) {
            // The cast filters by kind: a range row labelled Gain is not found by
            // row<FakeAbsRow>("Gain"), which returns null instead.
            auto typed = std::dynamic_pointer_cast<Row>(r);
            if (typed && matches(*typed)) {
                return typed;
            }
        }
        return nullptr;
    }
    // Labels of the rows in creation order.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& r : rows) {
            // Each entry in `rows` was made by add<> from a fake row class that derives from
            // FakeRowBase, so the cast yields a row with a label.
            out.push_back(std::dynamic_pointer_cast<FakeRowBase>(r)->label);
        }
        return out;
    }

    Calls calls;
    std::vector<std::shared_ptr<app::IPropertyViewParameter>> rows;
    std::vector<std::wstring> pages;
    std::wstring selected;
    bool refuse_rows = false; // every add operation returns no handle
    bool closed = false;

private:
    template <class Row>
    std::shared_ptr<Row> add(const char* kind, const std::wstring& p, const std::wstring& g,
                             const std::wstring& l) {
        // Logged before the refusal check, so refused adds still show up. For example,
        // addRangeProperty(L"Cam", L"Image", L"Gain", …) logs addRange:Cam/Image/Gain.
        calls.push_back(std::string("add") + kind + ":" + narrow(p) + "/" + narrow(g) + "/" +
                        narrow(l));
        if (refuse_rows) {
            return nullptr;
        }
        // The dock and the caller share the row, so the handle a controller receives and the one
        // row() returns later are the same object.
        auto row = std::make_shared<Row>();
        row->page = narrow(p);
        row->group = narrow(g);
        row->label = narrow(l);
        rows.push_back(row);
        return row;
    }
};

} // namespace test_fakes
