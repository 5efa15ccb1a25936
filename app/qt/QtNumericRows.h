#pragma once

// The numeric rows of the property grid: an integer, a float and an exposure time, each a slider
// beside a number field.

#include <string>

#include <QWidget>

#include "app_core/event.h"
#include "zorgx/value_dim_function.h"

class QDoubleSpinBox;
class QSlider;
class QSpinBox;

namespace app::QtView {

class QtDecimalSpinner;

// The numeric rows of the property grid: a horizontal slider beside a number field, both kept in
// step with a stored value. Construction raises no event; every change of the stored value, by
// the user or by setValue, raises eventValueChanged once.

// An integer between a minimum and a maximum.
class IntParameter : public QWidget, public IViewBase {
public:
    IntParameter(int minimum, int maximum, int value, QWidget* parent);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }
    // Nothing when the value is the stored one; otherwise stores it clamped and shows it.
    void setValue(int value);
    void setStepsize(int step);

    QSlider* slider() const { return slider_; }
    QSpinBox* spinBox() const { return spinBox_; }

    Event<int> eventValueChanged;

private:
    int minimum_;
    int maximum_;
    int value_;
    QSlider* slider_;
    QSpinBox* spinBox_;
};

// What the two float rows share: the mapping of a value onto 101 slider positions, linear or
// along the logarithm, and the snapping of values.
class FloatParamBase : public IViewBase {
public:
    static constexpr int sliderPositionMinimum = 0;
    static constexpr int sliderPositionMaximum = 100;
    static constexpr int numberOfSteps = 100;

    FloatParamBase(float minimum, float maximum, float value);

    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }
    float value() const { return value_; }
    zorgx::ValueDimFunction dimFunction() const { return dim_; }
    // Logarithmic or linear mapping; the slider moves to the value's position at once.
    void set_dim_function(zorgx::ValueDimFunction function);

    // The slider position of a value, 0 to 100. A range the mapping cannot span (empty, or not a
    // number) puts every value at 100.
    int positionFromValue(float value) const;
    // The value of a slider position, inside the range and snapped.
    float valueFromPosition(int position) const;
    // The mapping and its inverse: the natural logarithm and e^y when logarithmic, else the
    // value itself. The logarithm is only used when the whole range is above 0; a range that
    // reaches 0 or below maps linearly, so no value maps to a logarithm of 0.
    float f(float value) const;
    float f_inv(float value) const;
    virtual float snapValue(float value) const { return value; }
    virtual void setValue(float value) = 0;
    virtual void setStepsize(int step) = 0;

    // Fixed-point text with exactly that many decimals.
    static std::string to_string_with_precision(float value, int decimals);
    // Fixed-point text with 6 decimals.
    static std::wstring get_display_text(float value);

    Event<float> eventValueChanged;

protected:
    bool logarithmic() const;
    float clamp(float value) const;
    // Shows the stored value's slider position again after the mapping changed.
    virtual void showPosition() = 0;

    float minimum_;
    float maximum_;
    float value_;

private:
    zorgx::ValueDimFunction dim_ = zorgx::ValueDimFunction::Linear;
};

// A float with a slider and a number box (5 decimals).
class FloatParameter : public QWidget, public FloatParamBase {
public:
    FloatParameter(float minimum, float maximum, float value, QWidget* parent);

    // Nothing when the value is the stored one; otherwise stores it clamped and shows it.
    void setValue(float value) override;
    void setStepsize(int step) override;
    // The unit after the number, separated by a blank.
    void setSuffix(const std::wstring& suffix);

    QSlider* slider() const { return slider_; }
    QDoubleSpinBox* spinBox() const { return spinBox_; }

private:
    void showPosition() override;

    QSlider* slider_;
    QDoubleSpinBox* spinBox_;
};

// An exposure time in seconds. Slider positions snap to the standard shutter times, short times
// show as fractions ("1/500 sec") and typed fractions are taken.
class ExposureParameter : public QWidget, public FloatParamBase {
public:
    // The standard shutter times, ascending, in seconds.
    static const float exposureTimes[17];

    ExposureParameter(float minimum, float maximum, float value, QWidget* parent);

    // Nothing when the value is the stored one; otherwise stores it clamped (not snapped) and
    // shows it.
    void setValue(float value) override;
    void setStepsize(int step) override;
    // A standard time within half a slider step of the value, else the value.
    float snapValue(float value) const override;
    // "1/n" below a quarter second, else fixed-point with 6 decimals.
    static std::wstring getValueText(float value);
    // Repaints the row and its parent.
    void update();

    QSlider* slider() const { return slider_; }
    QtDecimalSpinner* spinBox() const { return spinBox_; }

private:
    void showPosition() override;
    // Typed text: a fraction n/d or a number, taken 100 ms later.
    void onTextTyped(const std::wstring& text);

    QSlider* slider_;
    QtDecimalSpinner* spinBox_;
};

} // namespace app::QtView
