// The toolkit's runtime: reading the style sheet, turning the surface's mouse events and key
// state into messages once a frame, the queue of messages from other threads, modal windows and
// drawing.

#include "zorgx/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "base/json_number.h"
#include "helper/json_parse.h"
#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/control.h"
#include "zorgx/utils.h"

namespace zorgx {

namespace {

constexpr int left_button = 0;
constexpr int button_count = 3;
constexpr int pressed_state = 0;
constexpr int released_state = 1;

int button_state(const MouseState& m, int i) {
    switch (i) {
    case 0:
        return m.left;
    case 1:
        return m.right;
    default:
        return m.middle;
    }
}

// The members of a JSON object of the sheet. null and an empty array read as no members; any
// other value is a fault of the sheet.
const nlohmann::json& members(const nlohmann::json& value, const char* what) {
    static const nlohmann::json none = nlohmann::json::object();
    if (value.is_object()) {
        return value;
    }
    if (value.is_null() || (value.is_array() && value.empty())) {
        return none;
    }
    throw std::runtime_error(std::string(what) + " must be an object, not " + value.type_name());
}

// The edge offsets of a style; a number outside the int range is a fault of the sheet.
std::vector<int> whole_numbers(const nlohmann::json& value) {
    if (!value.is_array()) {
        return value.get<std::vector<int>>(); // the library's type error
    }
    std::vector<int> numbers;
    for (const nlohmann::json& number : value) {
        numbers.push_back(helper::json_whole_number<int>(number));
    }
    return numbers;
}

} // namespace

gui::gui() = default;

gui::~gui() {
    deinitialize();
}

void gui::initialize(Graphics& g) {
    redraw_ = true;
    cursor_ = g.loadImage(utf8_to_wstring(cursor_file));
    gfx_ = &g;
    root_ = Control::create_new<Control>(*this, 0, 0, g.width(), g.height(), L"", nullptr);
    root_->set_name(L"Root");
    default_font_ = g.createFont(default_font_file, default_font_size);

    std::string text;
    try {
        text = load_resource_text_file(style_sheet_file);
    } catch (const std::exception&) {
        spdlog::error("Failed to load '{}' file", style_sheet_file);
        return;
    }
    // A broken sheet must not take the view down with it: what was read before the fault stays,
    // every other style is the default one.
    try {
        read_style_sheet(text);
        initialized_ = true;
    } catch (const std::exception& e) {
        spdlog::error("Style sheet '{}' cannot be read, using default styles: {}", style_sheet_file,
                      e.what());
    }
}

void gui::read_style_sheet(const std::string& text) {
    const nlohmann::json sheet = helper::parse_json(text);
    if (!sheet.is_object()) {
        throw std::runtime_error("the style sheet is not a JSON object");
    }
    if (auto it = sheet.find("fonts"); it != sheet.end()) {
        for (const auto& [name, font] : members(*it, "\"fonts\"").items()) {
            const auto size = helper::json_whole_number<unsigned>(font.at("size"));
            const std::string file = font.at("file").get<std::string>();
            fonts_[name] = gfx_ ? gfx_->createFont(file, size) : nullptr;
        }
    }
    if (auto it = sheet.find("colors"); it != sheet.end()) {
        for (const auto& [name, colour] : members(*it, "\"colors\"").items()) {
            colors_[name] = read_color(colour.get<std::string>());
        }
    }
    if (auto it = sheet.find("styles"); it != sheet.end()) {
        for (const auto& [name, object] : members(*it, "\"styles\"").items()) {
            auto style = std::make_shared<Style>();
            style->name = name;
            read_style(object, style);
            styles_[name] = style;
        }
    }
}

void gui::read_style(const nlohmann::json& object, const std::shared_ptr<Style>& style) {
    for (const auto& [key, value] : members(object, "a style").items()) {
        if (key == "backgroundColor") {
            style->backgroundColor = read_color(value.get<std::string>());
        } else if (key == "border") {
            style->border = read_rect(whole_numbers(value));
        } else if (key == "borderColor") {
            style->borderColor = read_color(value.get<std::string>());
        } else if (key == "font") {
            style->font = read_font(value.get<std::string>());
        } else if (key == "margin") {
            style->margin = read_rect(whole_numbers(value));
        } else if (key == "padding") {
            style->padding = read_rect(whole_numbers(value));
        } else if (key == "skinColor") {
            style->skinColor = read_color(value.get<std::string>());
        } else if (key == "states") {
            // States are read after every other key but "textcolor" (keys are visited in byte
            // order), so a state starts as a copy of its style without the text colour.
            for (const auto& [state_name, state_object] : members(value, "\"states\"").items()) {
                read_style(state_object, style->get_state(state_name));
            }
        } else if (key == "textcolor") {
            style->textcolor = read_color(value.get<std::string>());
        }
    }
}

ImageFont* gui::read_font(const std::string& text) {
    if (auto it = fonts_.find(text); it != fonts_.end()) {
        return it->second;
    }
    if (!gfx_) {
        return default_font_;
    }
    try {
        ImageFont* font = gfx_->createFont(text, style_font_size);
        fonts_[text] = font;
        return font;
    } catch (const std::exception& e) {
        spdlog::error("Font '{}' cannot be loaded, using the default font: {}", text, e.what());
        return default_font_;
    }
}

Color gui::read_color(const std::string& text) const {
    if (auto it = colors_.find(text); it != colors_.end()) {
        return it->second;
    }
    std::vector<std::uint8_t> bytes;
    try {
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const long value = std::stol(text.substr(i, 2), nullptr, 16);
            bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
        }
    } catch (const std::exception&) {
        return Color{};
    }
    if (bytes.size() < 3) {
        return Color{};
    }
    return Color{bytes[0], bytes[1], bytes[2], 255};
}

Rect gui::read_rect(const std::vector<int>& values) {
    // Missing values count as 0.
    auto at = [&](std::size_t i) { return i < values.size() ? values[i] : 0; };
    return Rect{at(0), at(1), at(2), at(3)};
}

std::shared_ptr<Style> gui::get_style(const std::string& name) {
    if (auto it = styles_.find(name); it != styles_.end()) {
        return it->second;
    }
    spdlog::error("Unknown style: {}", name);
    return std::make_shared<Style>();
}

Color gui::get_color(const std::string& name) {
    if (auto it = colors_.find(name); it != colors_.end()) {
        return it->second;
    }
    spdlog::error("Unknown color: {}", name);
    return Color{};
}

ImageFont* gui::get_font(const std::string& name) {
    if (auto it = fonts_.find(name); it != fonts_.end()) {
        return it->second;
    }
    spdlog::error("Unknown font: {}", name);
    return nullptr;
}

void gui::deinitialize() {
    // Runs whenever a root was built, also when the style sheet could not be read: the control
    // tree holds parent-child cycles that only dispose breaks.
    if (!root_) {
        return;
    }
    fonts_.clear();
    styles_.clear();
    default_font_ = nullptr;
    for (auto& p : pressed_) {
        p.reset();
    }
    hover_.reset();
    focus_.reset();
    auto root = std::move(root_);
    root->dispose();
    root_.reset();
    modal_stack_.clear();
    initialized_ = false;
}

void gui::queue_message(Message&& message) {
    std::lock_guard lock(queue_mutex_);
    message_queue_.push_back(std::move(message));
}

void gui::send(const std::shared_ptr<Control>& receiver, Message& message) {
    const std::shared_ptr<Control> keep = receiver;
    keep->send_message(message);
}

bool gui::update(Graphics& g) {
    const std::shared_ptr<graphics_context>& context = g.context();
    // The presses, releases and moves since the last update, in the order they came, each with
    // the position and buttons it had: a press is taken where it happened, also when the mouse
    // went on before this update, and a press and release between two updates make a click.
    for (const MouseState& event : context->take_mouse_events()) {
        mouse_events(take_mouse_state(event));
    }
    // Then the mouse of now, as when the context recorded no events: after its events it is
    // where the last of them left it and changes nothing; keys and wheel go once per update.
    const std::shared_ptr<Control> hovered = take_mouse_state(context->get_mouse_state());
    do_events(*context, hovered);

    std::vector<Message> messages;
    {
        std::lock_guard lock(queue_mutex_);
        messages.swap(message_queue_);
    }
    for (Message& m : messages) {
        if (root_) {
            send(root_, m);
        }
        // A message aimed at the root was delivered by the first send.
        if (!m.handled && m.target && m.target != root_) {
            send(m.target, m);
        }
        if (!redraw_) {
            redraw_ = m.handled;
        }
    }
    if (root_) {
        root_->update();
    }
    return redraw_;
}

std::shared_ptr<Control> gui::take_mouse_state(const MouseState& state) {
    mouse_ = state;
    if (!mouse_enabled_) {
        mouse_.x = 0;
        mouse_.y = 0;
    }
    const std::shared_ptr<Control> top = modal_stack_.empty() ? root_ : modal_stack_.back();
    return top ? top->pick(mouse_.x, mouse_.y, 0, 0) : nullptr;
}

// The buttons, then the movement, of the mouse state in mouse_, against the state of the event
// before it, which it then becomes.
void gui::mouse_events(const std::shared_ptr<Control>& hovered) {
    const Vec2<int> position{mouse_.x, mouse_.y};
    const bool moved = !(position == last_mouse_position_);
    auto mouse_message = [&](MessageType type, const std::shared_ptr<Control>& to) {
        Message m(type, to, no_key_code, mouse_);
        send(to, m);
    };

    for (int i = 0; i < button_count; ++i) {
        const int s = button_state(mouse_, i);
        std::shared_ptr<Control>& p = pressed_[static_cast<std::size_t>(i)];
        const bool was_down = button_down_[static_cast<std::size_t>(i)];
        if (s == pressed_state && !was_down) {
            p = hovered;
            press_position_ = position;
            if (hovered) {
                hovered->set_focus(true);
                mouse_message(MessageType::MouseDown, hovered);
            }
        } else if (s == released_state && was_down) {
            if (p) {
                const std::shared_ptr<Control> pressed = p;
                if (hovered == pressed) {
                    mouse_message(MessageType::MouseUp, hovered);
                    mouse_message(MessageType::MouseClick, hovered);
                } else {
                    mouse_message(MessageType::MouseLeave, pressed);
                    if (hovered) {
                        mouse_message(MessageType::MouseEnter, hovered);
                    }
                }
            }
            p.reset();
        } else if (was_down && p) {
            // Held (or an unknown state while held).
            const std::shared_ptr<Control> pressed = p;
            if (moved) {
                pressed->set_mouse_over(hovered == pressed);
                mouse_message(MessageType::MouseMove, pressed);
            }
            if (hovered != pressed && hovered != hover_) {
                mouse_message(MessageType::MouseLeave, pressed);
                if (hovered) {
                    mouse_message(MessageType::MouseEnter, hovered);
                }
            }
        }
        button_down_[static_cast<std::size_t>(i)] = s == pressed_state;
    }

    if (moved) {
        if (hovered) {
            hovered->set_mouse_over(true);
            mouse_message(MessageType::MouseMove, hovered);
        }
        if (hovered != hover_) {
            if (hover_) {
                mouse_message(MessageType::MouseLeave, hover_);
            }
            if (hovered) {
                mouse_message(MessageType::MouseEnter, hovered);
            }
        }
    }
    last_mouse_position_ = position;
    hover_ = hovered;
}

void gui::do_events(graphics_context& context, const std::shared_ptr<Control>& hovered) {
    mouse_events(hovered);

    if (focus_ && focus_->visible()) {
        for (int k = 0; k < key_code_count; ++k) {
            if (!focus_) {
                break;
            }
            const bool down = context.keyDown(k);
            bool& was = key_states_[static_cast<std::size_t>(k)];
            if (down && !was) {
                Message m(MessageType::KeyDown, focus_, k);
                send(focus_, m);
            } else if (!down && was && focus_) {
                Message m(MessageType::KeyUp, focus_, k);
                send(focus_, m);
            }
            was = down;
            const int hits = context.keyHit(k);
            for (int n = 0; n < hits && focus_; ++n) {
                Message m(MessageType::KeyHit, focus_, k);
                send(focus_, m);
            }
        }
    }

    // Truncated toward zero; a NaN or huge value counts as no step.
    const float wheel = mouse_.wheel;
    const int w = std::isfinite(wheel) ? static_cast<int>(std::clamp(wheel, -1e6f, 1e6f)) : 0;
    if (w != 0) {
        const MessageType type = w > 0 ? MessageType::WheelUp : MessageType::WheelDown;
        bool handled = false;
        if (hovered) {
            Message m(type, hovered, no_key_code, mouse_);
            send(hovered, m);
            handled = m.handled;
        }
        if (!handled && focus_ && focus_ != hovered) {
            Message m(type, hovered, no_key_code, mouse_);
            send(focus_, m);
        }
    }
}

void gui::render(Graphics& g) {
    g.setAlpha(1.0f);
    g.setColor(255.0f, 255.0f, 255.0f);
    g.setBlend(BLEND_ALPHA);
    if (root_) {
        root_->render(g, 0, 0);
    }
    redraw_ = false;
}

void gui::dispose_control(const std::shared_ptr<Control>& control) {
    if (hover_ == control) {
        hover_.reset();
    }
    if (focus_ == control) {
        focus_.reset();
    }
    for (auto& p : pressed_) {
        if (p == control) {
            p.reset();
        }
    }
}

void gui::remove_modal(const Control* control) {
    std::erase_if(modal_stack_, [&](const auto& c) { return c.get() == control; });
}

} // namespace zorgx
