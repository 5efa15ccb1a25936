#pragma once

// Toolbar, a horizontal strip of tool buttons, separators and drop-down buttons, and the ribbon
// groups and tabs built from toolbars.

#include <vector>

#include "zorgx/gui/combobox.h"
#include "zorgx/gui/tab_control.h"

namespace zorgx {

// What every entry of a toolbar has: its index in the order it was added.
class ToolItem {
public:
    virtual ~ToolItem() = default;
    int index() const { return _index; }
    void set_index(int index) { _index = index; }

private:
    int _index = 0;
};

// A button with an optional icon above a text at the bottom (style "toolButton").
class ToolButton : public ToolItem, public Button {
public:
    ToolButton(gui& owner, const std::wstring& text);
};

// A thin filled bar between groups of tool items.
class ToolSeperator : public ToolItem, public Button {
public:
    explicit ToolSeperator(gui& owner);
    void render_control(Graphics& g) override;
};

// A tool button that opens a drop-down list; it keeps showing its own text whatever is chosen.
class ToolButtonList : public ToolItem, public Combobox {
public:
    ToolButtonList(gui& owner, const std::wstring& text);

    // The plain control resize, without the combo box's maximum height.
    void set_size(Vec2<int> size) override { Control::set_size(size); }
    void render_control(Graphics& g) override;
    std::wstring text() const override { return _text; }

private:
    std::wstring _text;
};

// A horizontal strip of tool items, edge to edge from its left padding; it grows to fit them.
// Style "toolBar".
class Toolbar : public Control {
public:
    Toolbar(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void render_control(Graphics& g) override;
    // Makes the item a child, gives it the client height and the next index, lays out.
    void add_tool_item(const std::shared_ptr<ToolItem>& item);
    virtual void update_layout();

private:
    int _next_index = 0;
};

// A toolbar whose layout also lines up the groups of its ribbon tab. Style "ribbonGroup".
class RibbonGroup : public Toolbar {
public:
    RibbonGroup(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);
    void update_layout() override;
};

// A tab page holding ribbon groups side by side.
class RibbonTab : public TabPage {
public:
    using TabPage::TabPage;

    // Makes the group a child of the tab, last from the left, and lays the groups out.
    void add_group(const std::shared_ptr<RibbonGroup>& group);
    const std::vector<std::shared_ptr<RibbonGroup>>& groups() const { return _groups; }

private:
    std::vector<std::shared_ptr<RibbonGroup>> _groups;
};

} // namespace zorgx
