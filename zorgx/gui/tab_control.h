#pragma once

// TabControl, pages of which one is shown at a time, and TabPage, one such page.

#include <vector>

#include "zorgx/gui/panel.h"

namespace zorgx {

class TabPage;

// Pages of which one is shown at a time.
class TabControl : public Control {
public:
    TabControl(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    int selected_index() const { return selected_index_; }
    // Hides the selected page and shows page index (none for a negative index); an index past
    // the pages changes nothing.
    void set_selected_index(int index);
    // Makes the page a child of the tab control, last in tab order, hidden.
    void add_page(const std::shared_ptr<TabPage>& page);
    std::vector<std::weak_ptr<TabPage>> pages() const { return pages_; }

    static int TabControlCount;

private:
    int selected_index_ = -1;
    std::vector<std::weak_ptr<TabPage>> pages_;
};

// A page of a tab control.
class TabPage : public Panel {
public:
    TabPage(gui& owner, int x, int y, int width, int height, const std::wstring& text,
            std::shared_ptr<Control> parent);

    // Makes this page the selected page of the tab control that holds it.
    void select();
};

} // namespace zorgx
