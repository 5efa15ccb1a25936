#pragma once

// range_slider: a slider and a spin box that edit one value together, as int_slider and
// abs_slider (a float, linear or logarithmic).

#include <string>

#include "zorgx/gui/control.h"

namespace zorgx {

class Slider;
class Spinner;

// A slider with a spin box beside it that edit one value of type T together. Subclasses map the
// value onto the children's integer positions and give the spin box's text.
template <typename T>
class range_slider : public Control {
public:
    range_slider(gui& owner, int x, int y, int width, int height, std::shared_ptr<Control> parent);

    void initialize_component() override;
    void set_size(Vec2<int> size) override;
    void render(Graphics& g, int x, int y) override;
    void render_control(Graphics& g) override { Control::render_control(g); }

    virtual int slider_from_value(T value) = 0;
    virtual T value_from_slider(int position) = 0;
    virtual std::wstring get_display_text(float value) = 0;
    virtual void set_maximum(T m);
    virtual void set_minimum(T m);

    // Clamped to [minimum, maximum] (the maximum wins when they cross); the children follow and
    // value_changed is raised whenever v differs from the value.
    void set_value(T v);
    T value() const { return value_; }
    T minimum() const { return minimum_; }
    T maximum() const { return maximum_; }
    std::shared_ptr<Slider> slider() const { return slider_.lock(); }
    std::shared_ptr<Spinner> spinner() const { return spinner_.lock(); }

    eventhandler<event_args> value_changed;

    int slider_minimum = 0;
    int slider_maximum = 100;
    int slider_steps = 100;

    static constexpr int spinner_width = 90;
    static constexpr int spinner_space = 96; // spinner and the gap before it

protected:
    T minimum_{};
    T maximum_{};
    T value_{};
    // Set while a change that came from a child is applied, so it does not echo back.
    bool updating_ = false;
    std::weak_ptr<Slider> slider_;
    std::weak_ptr<Spinner> spinner_;

private:
    void from_child(int position);
};

// Positions are the values themselves.
class int_slider : public range_slider<int> {
public:
    using range_slider<int>::range_slider;

    int slider_from_value(int value) override { return value; }
    int value_from_slider(int position) override { return position; }
    std::wstring get_display_text(float value) override;
    // Also passes the bound to the slider and the spin box.
    void set_minimum(int m) override;
    void set_maximum(int m) override;
};

// A float over positions 0 to slider_steps, linear or (scale 1) logarithmic.
class abs_slider : public range_slider<float> {
public:
    using range_slider<float>::range_slider;

    int slider_from_value(float value) override;
    float value_from_slider(int position) override;
    std::wstring get_display_text(float value) override;

    static constexpr int logarithmic = 1;
    int scale = 0;
};

extern template class range_slider<int>;
extern template class range_slider<float>;

} // namespace zorgx
