// The numeric rows of the property grid: slider positions for values (linear or logarithmic), the
// standard shutter times, and reading typed numbers whatever the locale.

#include "app/qt/QtNumericRows.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <spdlog/spdlog.h>

#include "app/qt/QtDecimalSpinner.h"
#include "app/qt/QtSlotGuard.h"
#include "helper/text.h"
#include "zorgx/utils.h"

namespace app::QtView {

namespace {

// Raised to the minimum, then lowered to the maximum (the maximum wins when they cross); a value
// that is not a number becomes the minimum.
template <typename T>
T clampTo(T value, T minimum, T maximum) {
    // For minimum 10 and maximum 3, a value of 5 is raised to 10 here and lowered to 3 below.
    if (!(value >= minimum)) {
        value = minimum;
    }
    if (value > maximum) {
        value = maximum;
    }
    return value;
}

QHBoxLayout* rowLayout(QWidget* row, QWidget* slider, QWidget* field) {
    // The layout is installed on row by construction. The slider takes all spare width (stretch
    // 1), and the field keeps its preferred width (stretch 0).
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(field, 0);
    return layout;
}

// Skips leading white space and a plus sign before a digit, as strtol would.
const char* numberStart(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    // std::from_chars accepts no plus sign, so it is skipped here: "  +12" becomes "12". A plus
    // before a minus stays, so "+-5" fails instead of reading -5. Reading p[1] stays in bounds
    // because *p is not the terminator.
    if (*p == '+' && p[1] != '-') {
        ++p;
    }
    return p;
}

// A leading decimal integer; trailing characters are ignored. Nothing without digits or outside
// the int range. Independent of the process's locale.
std::optional<int> readInteger(const std::string& text) {
    const char* begin = numberStart(text);
    const char* end = text.c_str() + text.size();
    int value = 0;
    // from_chars reports invalid_argument when no digit starts the text and result_out_of_range on
    // overflow. Where it stops is not used, so "40ms" reads 40 and "3000000000" reads nothing.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A leading floating-point number; trailing characters are ignored. Nothing without a number or
// outside the float range. Independent of the process's locale.
std::optional<float> readFloat(const std::string& text) {
    const char* begin = numberStart(text);
    const char* end = text.c_str() + text.size();
    float value = 0.0f;
    // from_chars always takes '.' as the decimal point, so "0,5" reads 0 in any locale; exponents
    // such as "1e-3" are accepted.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// --- IntParameter ---------------------------------------------------------------------------

IntParameter::IntParameter(int minimum, int maximum, int value, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(value),
      slider_(new QSlider(Qt::Horizontal, this)), spinBox_(new QSpinBox(this)) {
    // Slider and spin box share one range in the same units, and Qt clamps the initial value into
    // it.
    slider_->setRange(minimum, maximum);
    slider_->setValue(value);
    spinBox_->setAlignment(Qt::AlignRight);
    spinBox_->setMinimumWidth(80);
    spinBox_->setRange(minimum, maximum);
    spinBox_->setValue(value);
    rowLayout(this, slider_, spinBox_);

    // The early return stops an echo. The spin box is updated under a blocker so that its own
    // valueChanged does not re-enter the other handler, and listeners hear eventValueChanged once
    // per change.
    connect(slider_, &QSlider::valueChanged, this, guarded("IntParameter", [this](int v) {
                if (v == value_) {
                    return;
                }
                value_ = clampTo(v, minimum_, maximum_);
                {
                    const QSignalBlocker blocker(spinBox_);
                    spinBox_->setValue(value_);
                }
                eventValueChanged(this, value_);
            }));
    connect(spinBox_, qOverload<int>(&QSpinBox::valueChanged), this,
            guarded("IntParameter", [this](int v) {
                // This mirrors the slider handler: the slider moves silently, then value_ is
                // stored and announced.
                if (v == value_) {
                    return;
                }
                {
                    const QSignalBlocker blocker(slider_);
                    slider_->setValue(v);
                }
                value_ = clampTo(v, minimum_, maximum_);
                eventValueChanged(this, value_);
            }));
}

void IntParameter::setValue(int value) {
    if (value == value_) {
        return;
    }
    // Both widgets move with their signals blocked, and eventValueChanged is raised once here, so
    // a value set in code is announced like one from the user.
    value_ = clampTo(value, minimum_, maximum_);
    {
        const QSignalBlocker sliderBlocker(slider_);
        const QSignalBlocker spinBlocker(spinBox_);
        slider_->setValue(value_);
        spinBox_->setValue(value_);
    }
    eventValueChanged(this, value_);
}

void IntParameter::setStepsize(int step) {
    slider_->setSingleStep(step);
    spinBox_->setSingleStep(step);
}

// --- FloatParamBase -------------------------------------------------------------------------

FloatParamBase::FloatParamBase(float minimum, float maximum, float value)
    : minimum_(minimum), maximum_(maximum), value_(value) {}

void FloatParamBase::set_dim_function(zorgx::ValueDimFunction function) {
    // showPosition then places the slider for the same value under the new mapping.
    dim_ = function;
    showPosition();
}

bool FloatParamBase::logarithmic() const {
    // The mapping is logarithmic only when both bounds are positive, since the log of zero or of a
    // negative number is not finite. A range from 0 to 10 stays linear even when Logarithmic is
    // asked for.
    return dim_ == zorgx::ValueDimFunction::Logarithmic && minimum_ > 0.0f && maximum_ > 0.0f;
}

float FloatParamBase::clamp(float value) const {
    return clampTo(value, minimum_, maximum_);
}

float FloatParamBase::f(float value) const {
    // f maps a value into the domain where the slider is linear, and f_inv maps back; both are the
    // identity when logarithmic() is false.
    return logarithmic() ? static_cast<float>(std::log(static_cast<double>(value))) : value;
}

float FloatParamBase::f_inv(float value) const {
    return logarithmic() ? static_cast<float>(std::exp(static_cast<double>(value))) : value;
}

int FloatParamBase::positionFromValue(float value) const {
    // Inside a logarithmic range every value has a logarithm.
    if (logarithmic()) {
        value = clamp(value);
    }
    // f(value) is placed linearly between f(minimum) and f(maximum) on 0..numberOfSteps, and
    // adding 0.5 before truncation rounds to the nearest step. With a logarithmic range from 1 to
    // 100, value 10 lands on the middle step.
    const float low = f(minimum_);
    const float span = f(maximum_) - low;
    // Equal bounds give no span, and a non-finite t (a NaN value in linear mode) keeps this
    // default, the top position.
    int position = sliderPositionMaximum;
    if (span != 0.0f) {
        const float t = static_cast<float>(numberOfSteps) / span * (f(value) - low) + 0.5f;
        // The range test comes before the cast because converting a float outside int's range to
        // int is undefined behaviour.
        if (std::isfinite(t) && t > -2147483648.0f && t < 2147483648.0f) {
            position = static_cast<int>(t);
        }
    }
    // In linear mode, a value outside the bounds maps outside the slider range; this pulls it back
    // to the nearer end.
    return clampTo(position, sliderPositionMinimum, sliderPositionMaximum);
}

float FloatParamBase::valueFromPosition(int position) const {
    const float low = f(minimum_);
    const float span = f(maximum_) - low;
    // The position is scaled back into the mapped range and returned to a value with f_inv, the
    // inverse of positionFromValue.
    float value = f_inv(low + static_cast<float>(position) * span / numberOfSteps);
    if (!std::isfinite(value)) {
        value = minimum_;
    }
    // snapValue receives a value already inside the bounds.
    return snapValue(clamp(value));
}

std::string FloatParamBase::to_string_with_precision(float value, int decimals) {
    return zorgx::to_string_with_precision(value, decimals);
}

std::wstring FloatParamBase::get_display_text(float value) {
    // Six decimals, converted from UTF-8 to a wide string for display.
    return helper::utf8_to_wstring(to_string_with_precision(value, 6));
}

// --- FloatParameter -------------------------------------------------------------------------

FloatParameter::FloatParameter(float minimum, float maximum, float value, QWidget* parent)
    : QWidget(parent), FloatParamBase(minimum, maximum, value),
      slider_(new QSlider(Qt::Horizontal, this)), spinBox_(new QDoubleSpinBox(this)) {
    // The slider works in positions and the spin box in values; positionFromValue and
    // valueFromPosition translate between them.
    slider_->setRange(sliderPositionMinimum, sliderPositionMaximum);
    slider_->setValue(positionFromValue(value));
    spinBox_->setMinimumWidth(80);
    spinBox_->setAlignment(Qt::AlignRight);
    spinBox_->setDecimals(5);
    spinBox_->setRange(minimum, maximum);
    spinBox_->setValue(value);
    spinBox_->setSingleStep(0.01);
    rowLayout(this, slider_, spinBox_);

    connect(slider_, &QSlider::valueChanged, this, guarded("FloatParameter", [this](int p) {
                const float v = valueFromPosition(p);
                if (v == value_) {
                    return;
                }
                value_ = v;
                {
                    const QSignalBlocker blocker(spinBox_);
                    spinBox_->setValue(v);
                }
                eventValueChanged(this, value_);
            }));
    connect(spinBox_, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            guarded("FloatParameter", [this](double d) {
                // The double is narrowed to float and compared before clamping; the slider then
                // moves silently to the position of the clamped value.
                const auto x = static_cast<float>(d);
                if (x == value_) {
                    return;
                }
                value_ = clamp(x);
                {
                    const QSignalBlocker blocker(slider_);
                    slider_->setValue(positionFromValue(value_));
                }
                eventValueChanged(this, value_);
            }));
}

void FloatParameter::setValue(float value) {
    if (value == value_) {
        return;
    }
    value_ = clamp(value);
    {
        const QSignalBlocker sliderBlocker(slider_);
        const QSignalBlocker spinBlocker(spinBox_);
        slider_->setValue(positionFromValue(value_));
        spinBox_->setValue(value_);
    }
    eventValueChanged(this, value_);
}

void FloatParameter::setStepsize(int step) {
    slider_->setSingleStep(step);
    // The spin box takes the int as a whole step in value units, so setStepsize(1) makes its
    // arrows move by 1.0 instead of 0.01.
    spinBox_->setSingleStep(step);
}

void FloatParameter::setSuffix(const std::wstring& suffix) {
    // A space separates number and unit, so a suffix of "dB" shows as "3.00000 dB".
    spinBox_->setSuffix(QStringLiteral(" ") + QString::fromStdWString(suffix));
}

void FloatParameter::showPosition() {
    // Only the slider moves; the spin box already shows value_.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(positionFromValue(value_));
}

// --- ExposureParameter ----------------------------------------------------------------------

const float ExposureParameter::exposureTimes[17] = {
    1.0f / 20000, 1.0f / 10000, 1.0f / 4000, 1.0f / 2000, 1.0f / 1000, 1.0f / 500,
    1.0f / 250,   1.0f / 120,   1.0f / 60,   1.0f / 30,   1.0f / 15,   1.0f / 8,
    1.0f / 4,     1.0f / 2,     1.0f,        2.0f,        4.0f};

ExposureParameter::ExposureParameter(float minimum, float maximum, float value, QWidget* parent)
    : QWidget(parent), FloatParamBase(minimum, maximum, value),
      slider_(new QSlider(Qt::Horizontal, this)), spinBox_(new QtDecimalSpinner(this)) {
    const int position = positionFromValue(value);
    slider_->setRange(sliderPositionMinimum, sliderPositionMaximum);
    slider_->setValue(position);
    spinBox_->setMinimumWidth(80);
    spinBox_->setAlignment(Qt::AlignRight);
    // The spin box holds a slider position, not a value: it shows the text given with
    // setTextAndPosition.
    spinBox_->setRange(sliderPositionMinimum, sliderPositionMaximum);
    spinBox_->setSuffix(QStringLiteral(" sec"));
    // The longest texts lie at the ends of the range: the most digits of a fraction at the
    // minimum, of a decimal at the maximum.
    spinBox_->setTextsToFit({getValueText(minimum), getValueText(maximum)});
    spinBox_->setTextAndPosition(getValueText(value), position);
    rowLayout(this, slider_, spinBox_);

    // Typed text reaches onTextTyped through eventTextChanged rather than through valueChanged.
    spinBox_->eventTextChanged += [this](IViewBase*, std::wstring text) { onTextTyped(text); };
    connect(slider_, &QSlider::valueChanged, this, guarded("ExposureParameter", [this](int p) {
                const float v = valueFromPosition(p);
                if (v == value_) {
                    return;
                }
                // value_ is stored before the spin box is updated. If the spin box reports the
                // position back, its handler then finds the same value and returns.
                value_ = v;
                spinBox_->setTextAndPosition(getValueText(v), p);
                eventValueChanged(this, value_);
            }));
    connect(spinBox_, qOverload<int>(&QSpinBox::valueChanged), this,
            guarded("ExposureParameter", [this](int p) {
                const float v = valueFromPosition(p);
                if (v == value_) {
                    return;
                }
                spinBox_->setTextAndPosition(getValueText(v), p);
                value_ = v;
                {
                    const QSignalBlocker blocker(slider_);
                    // The slider follows silently so that its handler does not announce the change
                    // a second time.
                    slider_->setValue(p);
                }
                eventValueChanged(this, value_);
            }));
}

void ExposureParameter::setValue(float value) {
    if (value == value_) {
        return;
    }
    // The value is clamped first so that the slider position and the text both belong to the
    // stored value.
    value = clamp(value);
    const int position = positionFromValue(value);
    value_ = value;
    {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(position);
    }
    spinBox_->setTextAndPosition(getValueText(value), position);
    eventValueChanged(this, value_);
}

void ExposureParameter::setStepsize(int step) {
    slider_->setSingleStep(step);
    spinBox_->setSingleStep(step);
}

float ExposureParameter::snapValue(float value) const {
    // Half a slider step in the mapped domain: the slider position nearest to a standard time
    // gives exactly that time.
    const double tolerance =
        (static_cast<double>(f(maximum_)) - f(minimum_)) / (2.0 * numberOfSteps);
    // Every standard time is checked, and a later match overrides an earlier one. For example,
    // 0.0041 becomes exactly 1/250 when |f(0.0041) - f(1/250)| is below the tolerance. In linear
    // mode the distance is measured linearly.
    for (const float time : exposureTimes) {
        if (std::abs(static_cast<double>(f(time)) - f(value)) < tolerance) {
            value = time;
        }
    }
    return value;
}

std::wstring ExposureParameter::getValueText(float value) {
    // Times under a quarter second show as a fraction. 0.004 gives 1/0.004 + 0.5 = 250.5,
    // truncated to "1/250"; 0.0041 gives 244.4, shown as "1/244". From 0.25 up, the decimal text
    // is shown.
    if (value < 0.25f) {
        const double denominator = 1.0 / static_cast<double>(value) + 0.5;
        // Zero, negative and vanishingly short times have no fraction to show.
        if (value > 0.0f && denominator < 2147483648.0) {
            // The bound checked above keeps this cast to int defined.
            return L"1/" + std::to_wstring(static_cast<int>(denominator));
        }
    }
    return get_display_text(value);
}

void ExposureParameter::update() {
    // The parent is repainted as well as the row.
    QWidget::update();
    if (parentWidget()) {
        parentWidget()->update();
    }
}

void ExposureParameter::showPosition() {
    const int position = positionFromValue(value_);
    {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(position);
    }
    spinBox_->setTextAndPosition(getValueText(value_), position);
}

void ExposureParameter::onTextTyped(const std::wstring& text) {
    const std::vector<std::string> pieces = helper::split(helper::wstring_to_utf8(text), '/');
    std::optional<float> value;
    // Exactly two pieces are read as integer numerator and denominator: "1/250" gives 0.004, and
    // "1/2.5" reads a denominator of 2 and gives 0.5. Any other count reads the first piece as a
    // decimal, such as "0.5" or "1.5e-3".
    if (pieces.size() == 2) {
        const auto numerator = readInteger(pieces[0]);
        const auto denominator = readInteger(pieces[1]);
        if (numerator && denominator) {
            if (*denominator == 0) {
                // A zero denominator is dropped silently, without the warning below.
                return;
            }
            value = static_cast<float>(*numerator) / static_cast<float>(*denominator);
        }
    } else {
        value = readFloat(pieces.front());
    }
    // Unreadable text logs a warning and leaves the value as it was.
    if (!value) {
        spdlog::warn("Failed to parse string: spinBox_->eventTextChanged.");
        return;
    }
    // setValue runs 100 ms later through the event loop, where it clamps the value and moves
    // slider and text to it. With this as the context object, Qt drops the call if the row is
    // destroyed first.
    QTimer::singleShot(100, this,
                       guarded("ExposureParameter", [this, v = *value] { setValue(v); }));
}

} // namespace app::QtView
