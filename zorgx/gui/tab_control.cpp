// TabControl and TabPage: adding pages and showing the selected one.

#include "zorgx/gui/tab_control.h"

namespace zorgx {

// The counter is shared by all tab controls and only grows, naming them TabControl0, TabControl1
// and so on.
int TabControl::TabControlCount = 0;

TabControl::TabControl(gui& owner, int x, int y, int width, int height,
                       std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {
    name_ = L"TabControl" + std::to_wstring(TabControlCount++);
}

void TabControl::set_selected_index(int index) {
    const int n = static_cast<int>(pages_.size());
    // An index at or past the page count is ignored. A negative index hides the current page and
    // selects none.
    if (index >= n) {
        return;
    }
    if (selected_index_ >= 0 && selected_index_ < n) {
        if (const auto page = pages_[static_cast<std::size_t>(selected_index_)].lock()) {
            page->set_visible(false);
        }
    }
    selected_index_ = index;
    // An expired page is not shown, yet its index is still recorded as selected.
    if (index >= 0) {
        if (const auto page = pages_[static_cast<std::size_t>(index)].lock()) {
            page->set_visible(true);
        }
    }
}

void TabControl::add_page(const std::shared_ptr<TabPage>& page) {
    if (!page) {
        return;
    }
    // A new page is hidden; it becomes visible only when it is selected.
    page->set_parent(self());
    page->set_visible(false);
    pages_.push_back(page);
}

TabPage::TabPage(gui& owner, int x, int y, int width, int height, const std::wstring& text,
                 std::shared_ptr<Control> parent)
    : Panel(owner, x, y, width, height, text, std::move(parent)) {}

void TabPage::select() {
    const auto tabs = std::dynamic_pointer_cast<TabControl>(parent_);
    if (!tabs) {
        return;
    }
    const auto pages = tabs->pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto page = pages[i].lock();
        // A page that no longer exists has no name to compare: it is passed over.
        if (page && page->name() == name_) {
            tabs->set_selected_index(static_cast<int>(i));
            return;
        }
    }
}

} // namespace zorgx
