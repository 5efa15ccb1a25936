#pragma once

// A gui over the recording driver and a scripted input context, with its own resource folder:
// the cursor and the font of the build's data folder and a style sheet the test writes.
//
//   GuiTest: sheet() gives the text of windows10.json; start() initialises the gui;
//   move(x, y), press(), release(), wheel(w), key_down(k) and key_up(k) change the input (with
//   record_events set, moves, presses and releases are also recorded as events), and frame()
//   runs one update and ends the frame of input as a live view does.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_driver.h"
#include "resource_folder.h"
#include "temp_folder.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/gui.h"
#include "zorgx/utils.h"

namespace zorgx_test {

// The recording driver, with texts handed over whole: each drawString of a Graphics becomes one
// "drawString(text,x,y)" line instead of one image per glyph.
class TextDriver : public RecordingDriver {
public:
    bool customStringRenderingAvailAble() override { return true; }
    void drawString(const std::wstring& text, float x, float y, const std::string&, int) override {
        calls.push_back(fmt::format("drawString({},{},{})", zorgx::wstring_to_utf8(text), x, y));
    }
};

// A sheet without rings: positions and sizes in tests are the plain numbers. Every style the
// widgets ask for is there, each with the 14-pixel font; a few colours are named.
inline std::string plain_sheet() {
    return R"({
  "fonts": { "default": { "size": 14, "file": "arial.ttf" } },
  "colors": { "header": "ffffff", "selected": "007acc", "text": "f1f1f1" },
  "styles": {
    "label": { "font": "default", "textcolor": "text" },
    "button": { "font": "default", "textcolor": "text" },
    "panel": { "font": "default" },
    "window": { "font": "default" },
    "close_button": { "font": "default" },
    "verticalScrollBar": { "font": "default" },
    "listBox": { "font": "default" },
    "listItem": { "font": "default" },
    "comboKnob": { "font": "default" },
    "slider": { "font": "default" },
    "sliderrange": { "font": "default" },
    "fader": { "font": "default" },
    "spinner": { "font": "default" },
    "spinnerButton": { "font": "default" },
    "tableElement": { "font": "default" },
    "tableLayoutPanel": { "font": "default" },
    "splitContainer": { "font": "default" },
    "splitter": { "font": "default" },
    "accordion": { "font": "default" },
    "accordionPage": { "font": "default" },
    "accordionHeader": { "font": "default" },
    "accordionContent": { "font": "default" },
    "toolBar": { "font": "default" },
    "ribbonGroup": { "font": "default" },
    "toolButton": { "font": "default" }
  }
})";
}

class GuiTest : public ::testing::Test {
protected:
    // The style sheet text written to the resource folder; empty writes no sheet at all.
    virtual std::string sheet() { return plain_sheet(); }

    void SetUp() override {
        namespace fs = std::filesystem;
        fs::copy_file(build_data_folder() / "cursor.png", resources.path() / "cursor.png");
        fs::copy_file(build_data_folder() / "arial.ttf", resources.path() / "arial.ttf");
        const std::string text = sheet();
        if (!text.empty()) {
            std::ofstream(resources.path() / "windows10.json") << text;
        }
    }
    void TearDown() override { ui.deinitialize(); }

    void start() {
        ui.initialize(g);
        driver->clearCalls();
    }

    // One update of the gui, then the end of the frame of input.
    bool frame() {
        const bool redraw = ui.update(g);
        context->update_events();
        return redraw;
    }
    void move(int x, int y) {
        context->mouse.x = x;
        context->mouse.y = y;
        recorded();
    }
    void press(int button = 0) { set_button(button, 0); }
    void release(int button = 0) { set_button(button, 1); }
    void wheel(float w) { context->mouse.wheel = w; }
    void key_down(int key) { context->onKeyPress(key); }
    void key_up(int key) { context->onKeyReleased(key); }
    // A left click at (x, y), in the three updates a user needs: move, press, release.
    void click_at(int x, int y) {
        move(x, y);
        frame();
        press();
        frame();
        release();
        frame();
    }

    std::shared_ptr<zorgx::Control> root() { return ui.get_root(); }

    TempFolder resources;
    ScopedResourceFolder folder{resources.path()};
    std::shared_ptr<TextDriver> driver = std::make_shared<TextDriver>();
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(640, 480);
    zorgx::Graphics g{driver, context};
    zorgx::gui ui;
    // Whether move, press and release are recorded as events for the next update, as the live
    // view's context records them; otherwise the context only holds the mouse of now.
    bool record_events = false;

private:
    void set_button(int button, int state) {
        if (button == 0) {
            context->mouse.left = state;
        } else if (button == 1) {
            context->mouse.right = state;
        } else {
            context->mouse.middle = state;
        }
        recorded();
    }
    void recorded() {
        if (record_events) {
            context->mouse_event(context->mouse);
        }
    }
};

// Records the messages that reach a control's event lists, as "name:type" lines.
class EventLog {
public:
    void watch(const std::shared_ptr<zorgx::Control>& c, const std::string& name) {
        auto add = [this, name](const char* what) {
            return [this, name, what](std::shared_ptr<zorgx::Control>, const auto&) {
                lines.push_back(name + ":" + what);
            };
        };
        c->mouse_enter += add("enter");
        c->mouse_leave += add("leave");
        c->mouse_down += add("down");
        c->mouse_up += add("up");
        c->mouse_click += add("click");
        c->mouse_move += add("move");
        c->mouse_wheel += add("wheel");
        c->got_focus += add("focus");
        c->lost_focus += add("unfocus");
        c->key_down += add("keydown");
        c->key_up += add("keyup");
        c->key_hit += add("keyhit");
        c->timeout += add("timeout");
    }
    std::vector<std::string> take() {
        auto out = std::move(lines);
        lines.clear();
        return out;
    }
    std::vector<std::string> lines;
};

} // namespace zorgx_test
