#pragma once

// Panel, a container drawn as a styled frame.

#include "zorgx/gui/control.h"

namespace zorgx {

// A container drawn as a styled frame ("panel").
class Panel : public Control {
public:
    Panel(gui& owner, int x, int y, int width, int height, const std::wstring& text,
          std::shared_ptr<Control> parent);

    void render_control(Graphics& g) override;

    static int _PanelCount;
};

} // namespace zorgx
