// The integer and float slider-with-spin-box pairs: bounds, spin box texts, and the float slider's
// linear or logarithmic mapping onto positions.

#include "zorgx/gui/range_slider.h"

#include <algorithm>
#include <cmath>

#include "zorgx/gui/numeric.h"
#include "zorgx/gui/slider.h"
#include "zorgx/gui/spinner.h"
#include "zorgx/utils.h"

namespace zorgx {

// The children are made in initialize_component, not here; until then slider_ and spinner_ are
// empty and set_value and set_size leave them alone.
template <typename T>
range_slider<T>::range_slider(gui& owner, int x, int y, int width, int height,
                              std::shared_ptr<Control> parent)
    : Control(owner, x, y, width, height, L"", std::move(parent)) {}

template <typename T>
void range_slider<T>::initialize_component() {
    // The handlers hold only a weak pointer, so the children's event lists do not own the range
    // slider; a handler that fires after it is gone does nothing.
    const std::weak_ptr<range_slider<T>> weak_me =
        std::static_pointer_cast<range_slider<T>>(self());
    // Slider and spin box share the width: e.g. a width of 400 gives a 304-wide slider and a
    // 90-wide spin box at x 309.
    auto s = Control::create_new<Slider>(owner_, 0, 0, size_.x - spinner_space, 32, self());
    // Children start with the position range, not the value range; int_slider's overrides later
    // give them the value bounds.
    s->set_minimum(slider_minimum);
    s->set_maximum(slider_maximum);
    s->value_changed += [weak_me](std::shared_ptr<Control> sender, const event_args&) {
        const auto me = weak_me.lock();
        const auto from = std::dynamic_pointer_cast<Slider>(sender);
        if (me && from && !me->updating_) {
            me->from_child(from->value());
        }
    };
    slider_ = s;
    auto sp = Control::create_new<Spinner>(owner_, s->width() + 5, 0, spinner_width, 32, self());
    sp->set_minimum(slider_minimum);
    sp->set_maximum(slider_maximum);
    sp->value_changed += [weak_me](std::shared_ptr<Control> sender, const event_args&) {
        const auto me = weak_me.lock();
        const auto from = std::dynamic_pointer_cast<Spinner>(sender);
        if (me && from && !me->updating_) {
            me->from_child(from->value());
        }
    };
    spinner_ = sp;
}

// Maps the child's position back to a value through the subclass; updating_ stays set while
// set_value pushes the result to both children, so their handlers ignore it.
template <typename T>
void range_slider<T>::from_child(int position) {
    updating_ = true;
    set_value(value_from_slider(position));
    updating_ = false;
}

template <typename T>
void range_slider<T>::set_value(T x) {
    if constexpr (std::is_floating_point_v<T>) {
        if (x == value_) {
            return;
        }
        // std::max then std::min, so when the bounds cross the maximum wins. A NaN request never
        // equals value_, so it always gets past the early return.
        value_ = std::min(std::max(x, minimum_), maximum_);
        // A NaN request keeps the old bounds' answer: the minimum.
        if (std::isnan(value_)) {
            value_ = minimum_;
        }
    } else {
        if (x == value_) {
            return;
        }
        // Clamped in float, so a value that float rounds beyond the int range, such as 2147483647
        // with an equal maximum, fails truncation and falls back to maximum_.
        const float clamped =
            std::min(std::max(static_cast<float>(x), static_cast<float>(minimum_)),
                     static_cast<float>(maximum_));
        value_ = gui_numeric::truncate_to_int(clamped).value_or(maximum_);
    }
    const auto s = slider_.lock();
    const auto sp = spinner_.lock();
    if (s && sp) {
        // Both children get the same position; the spin box's text comes from the value, not from
        // the position.
        const int position = slider_from_value(value_);
        s->set_value(position);
        sp->set_value(position);
        sp->set_display_text(get_display_text(static_cast<float>(value_)));
    }
    // Raised on every accepted request, even when clamping leaves the stored value unchanged.
    value_changed(self(), event_args::empty());
}

// The base setters change only the stored bound; they pass nothing to the children.
template <typename T>
void range_slider<T>::set_minimum(T m) {
    if (m == minimum_) {
        return;
    }
    minimum_ = m;
    if (value_ < m) {
        set_value(m);
    }
}

template <typename T>
void range_slider<T>::set_maximum(T m) {
    if (m == maximum_) {
        return;
    }
    maximum_ = m;
    if (value_ > m) {
        set_value(m);
    }
}

template <typename T>
void range_slider<T>::set_size(Vec2<int> v) {
    Control::set_size(v);
    const auto s = slider_.lock();
    const auto sp = spinner_.lock();
    if (!s || !sp) {
        return;
    }
    s->set_size({v.x - spinner_space, v.y});
    // The spin box is centred vertically: e.g. a height of 40 and a 32-high spin box put it at y
    // 4.
    sp->set_position(s->width() + 5, v.y / 2 - sp->height() / 2);
}

template <typename T>
void range_slider<T>::render(Graphics& g, int x, int y) {
    if (visible_) {
        Control::render(g, x, y);
    }
}

// The only instantiations; the header declares them extern so other files do not make their own.
template class range_slider<int>;
template class range_slider<float>;

std::wstring int_slider::get_display_text(float value) {
    // A value that is NaN or out of int range shows as 0.
    return std::to_wstring(gui_numeric::truncate_to_int(value).value_or(0));
}

void int_slider::set_minimum(int m) {
    if (m != minimum_) {
        minimum_ = m;
        if (value_ < m) {
            set_value(m);
        }
    }
    // The children get the bound on every call, even when it equals the stored minimum.
    const auto s = slider_.lock();
    const auto sp = spinner_.lock();
    if (s && sp) {
        s->set_minimum(m);
        sp->set_minimum(m);
    }
}

void int_slider::set_maximum(int m) {
    if (m != maximum_) {
        maximum_ = m;
        if (m < value_) {
            set_value(m);
        }
    }
    const auto s = slider_.lock();
    const auto sp = spinner_.lock();
    if (s && sp) {
        s->set_maximum(m);
        sp->set_maximum(m);
    }
}

namespace {

float ln(float v) {
    return static_cast<float>(std::log(static_cast<double>(v)));
}

} // namespace

// Positions round to the nearest step: e.g. linear 0 to 10 with 100 steps maps 2.5 to 25;
// logarithmic 1 to 100 maps 10 to 50, since ln 10 is half of ln 100.
int abs_slider::slider_from_value(float x) {
    float t;
    if (scale == logarithmic) {
        const float lmin = ln(minimum_);
        const float lmax = ln(maximum_);
        const float s = static_cast<float>(slider_steps) / (lmax - lmin);
        t = (ln(x) - lmin) * s + 0.5f;
    } else {
        const float s = static_cast<float>(slider_steps) / (maximum_ - minimum_);
        t = (x - minimum_) * s + 0.5f;
    }
    // Not a number or beyond the int range (an empty range, the logarithm of 0): the end.
    const auto i = gui_numeric::truncate_to_int(t);
    // The second truncation of f + 0.5 returns f unchanged for a whole f; only the clamp to the
    // slider's range below changes the result.
    const float f = i ? static_cast<float>(*i) : static_cast<float>(slider_maximum);
    const int r = gui_numeric::truncate_to_int(f + 0.5f).value_or(slider_maximum);
    return std::min(std::max(r, slider_minimum), slider_maximum);
}

// The inverse of slider_from_value: logarithmic 1 to 100 maps position 50 back to exp(2.3026),
// about 10, and linear 0 to 10 maps 25 to 2.5.
float abs_slider::value_from_slider(int p) {
    float v;
    if (scale == logarithmic) {
        const float lmin = ln(minimum_);
        const float lmax = ln(maximum_);
        v = static_cast<float>(std::exp(static_cast<double>(
            static_cast<float>(p) * ((lmax - lmin) / static_cast<float>(slider_steps)) + lmin)));
    } else {
        v = static_cast<float>(p) * ((maximum_ - minimum_) / static_cast<float>(slider_steps)) +
            minimum_;
    }
    // No steps, or a logarithm of a bound that has none: the value cannot be mapped.
    if (!std::isfinite(v)) {
        return minimum_;
    }
    return std::max(std::min(v, maximum_), minimum_);
}

std::wstring abs_slider::get_display_text(float value) {
    // Six digits of precision, converted from UTF-8 to a wide string.
    return utf8_to_wstring(to_string_with_precision(value, 6));
}

} // namespace zorgx
