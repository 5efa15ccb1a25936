#pragma once

// Accordion: collapsible pages stacked in a scrolling panel, and AccordionPage, one page with its
// header strip and content panel.

#include <vector>

#include "zorgx/gui/panel.h"

namespace zorgx {

class Label;
class VerticalScrollBar;

// One collapsible page of an accordion: a header strip (title, optional arrow marker) and a
// content panel that the application fills and that shows only while the page is expanded.
class AccordionPage : public Panel {
public:
    AccordionPage(gui& owner, int x, int y, int width, int height, int header_height,
                  bool show_marker, const std::wstring& title, std::shared_ptr<Control> parent);

    void dispose() override;
    void render_control(Graphics& g) override;
    void initialize_component() override;

    bool is_expanded() const { return _expanded; }
    std::shared_ptr<Panel> Content() const { return _content; }
    std::shared_ptr<Panel> header() const { return _header; }
    std::shared_ptr<Label> title_label() const { return _title_label; }
    std::shared_ptr<Control> marker() const { return _marker; }
    int header_height() const { return _header_height; }
    void collapse();
    void expand();
    // Collapses or expands, then lays out the accordion the page sits in.
    void toggle();
    // Fits the content panel to its children and the page to header and content.
    void update_internal();

    static int _AccordionPageCount;

private:
    void draw_marker(Graphics& g) const;
    // The accordion this page sits in (its parent is the accordion's content panel).
    std::shared_ptr<class Accordion> accordion() const;

    bool _show_marker;
    int _header_height;
    bool _expanded = false;
    std::shared_ptr<Panel> _content;
    std::shared_ptr<Panel> _header;
    std::shared_ptr<Label> _title_label;
    std::shared_ptr<Control> _marker;
};

// Collapsible pages stacked in a content panel; when they are taller than the accordion a
// scroll bar at its right edge scrolls them in steps of 24 pixels, and the wheel anywhere
// inside moves it. Style "accordion".
class Accordion : public Control {
public:
    Accordion(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void set_size(Vec2<int> size) override;
    void render(Graphics& g, int x, int y) override;
    void dispose() override;
    using Control::send_message;
    void send_message(Message& message) override;
    void render_control(Graphics& g) override;

    std::vector<std::shared_ptr<AccordionPage>> pages() const { return _pages; }
    // Made on the first call.
    std::shared_ptr<Panel> content();
    std::shared_ptr<VerticalScrollBar> scrollbar();
    std::shared_ptr<AccordionPage> add_page(const std::wstring& title, int header_height,
                                            bool show_marker);
    void remove_page(const std::wstring& name);
    void clear();
    // Lays the pages out and returns their total height.
    int update_internal();

    // A click on a title with multi_expand false opens that page and closes all others.
    bool multi_expand = false;

    static int _AccordionCount;
    static constexpr int scroll_step = 24;
    static constexpr int scrollbar_width = 20;

private:
    std::vector<std::shared_ptr<AccordionPage>> _pages;
    std::shared_ptr<VerticalScrollBar> _scrollbar;
    std::shared_ptr<Panel> _content;
};

} // namespace zorgx
