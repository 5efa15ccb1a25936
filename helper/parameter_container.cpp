// The typed parameters (clamped and checked setters that notify their store) and
// ParameterContainer's declarations, lookups and JSON form.

#include "helper/parameter_container.h"

#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "helper/text.h"

namespace helper {

namespace {

// Worked numbers for the bounds 0 and 5: 7 becomes 5 and -1 becomes 0. For min 10 and max 5, the
// value 7 fails the first test and becomes 10, then exceeds 5 and ends as 5.
template <typename T>
T clamp_value(T v, T min, T max) {
    // NaN fails the first test and becomes min; when min > max, max wins.
    if (!(v >= min)) {
        v = min;
    }
    if (v > max) {
        v = max;
    }
    return v;
}

} // namespace

// The callback runs synchronously inside the setter, after the value is stored, on whichever
// thread called the setter. Nothing is reported when the parameter has no owner or the owner has
// no on_change set.
void Parameter::notify() {
    if (owner && owner->on_change) {
        owner->on_change(this);
    }
}

// The initial value is stored as given and is not clamped to [min, max]. Only setValue clamps, so
// a value declared out of range stays out of range until the first set.
IntParameter::IntParameter(const std::wstring& name, ParameterContainer* owner, int defaultValue_,
                           int min_, int max_, int value_)
    : Parameter(name, Parametertype::Int, owner), min(min_), max(max_), value(value_),
      defaultValue(defaultValue_) {}

// With min 0 and max 100, 150 is stored as 100. on_change is called on every set, even when the
// stored value does not change.
void IntParameter::setValue(int v) {
    value = clamp_value(v, min, max);
    notify();
}

floatParameter::floatParameter(const std::wstring& name, ParameterContainer* owner,
                               float defaultValue_, float min_, float max_, float value_)
    : Parameter(name, Parametertype::Float, owner), min(min_), max(max_), value(value_),
      defaultValue(defaultValue_) {}

// With min 0.5 and max 2, 3.0 is stored as 2.0 and NaN as 0.5. on_change is called on every set,
// as for ints.
void floatParameter::setValue(float v) {
    value = clamp_value(v, min, max);
    notify();
}

boolParameter::boolParameter(const std::wstring& name, ParameterContainer* owner,
                             bool defaultValue_, bool value_)
    : Parameter(name, Parametertype::Bool, owner), value(value_), defaultValue(defaultValue_) {}

// Any bool is taken, and on_change is called even when the value is unchanged.
void boolParameter::setValue(bool v) {
    value = v;
    notify();
}

listParameter::listParameter(const std::wstring& name, ParameterContainer* owner,
                             std::vector<std::wstring> values_, const std::wstring& defaultValue_,
                             const std::wstring& value_)
    : Parameter(name, Parametertype::List, owner), values(std::move(values_)), value(value_),
      defaultValue(defaultValue_) {}

// The comparison is exact and case-sensitive. A text that is not listed is dropped with no
// notification and no log, and with an empty `values` the value never changes. The constructor
// does not check that its initial value is one of `values`.
void listParameter::setValue(const std::wstring& v) {
    for (const auto& allowed : values) {
        if (allowed == v) {
            value = v;
            notify();
            return;
        }
    }
}

stringParameter::stringParameter(const std::wstring& name, ParameterContainer* owner,
                                 const std::wstring& defaultValue_, const std::wstring& value_)
    : Parameter(name, Parametertype::String, owner), value(value_), defaultValue(defaultValue_) {}

// Any text is taken, the empty one included, and each call notifies.
void stringParameter::setValue(const std::wstring& v) {
    value = v;
    notify();
}

// Has no setter of its own, so nothing here notifies for colours.
ColorParamater::ColorParamater(const std::wstring& name, ParameterContainer* owner,
                               int defaultValue_, int value_)
    : Parameter(name, Parametertype::Color, owner), value(value_), defaultValue(defaultValue_) {}

// Returns null for an unknown name or another kind; the dynamic_cast checks once more that the
// object really is a T. The pointer is borrowed from the shared_ptr that parameterMap holds.
template <typename T>
T* ParameterContainer::find(const std::wstring& name, Parametertype type) const {
    const auto it = parameterMap.find(name);
    if (it == parameterMap.end() || it->second->type != type) {
        return nullptr;
    }
    return dynamic_cast<T*>(it->second.get());
}

// Puts each new parameter into both parameterMap, for lookup by name, and parameterList, so
// declaration order is kept. The store itself is passed as the parameter's owner.
template <typename T, typename... Args>
std::shared_ptr<T> ParameterContainer::declare(const std::wstring& name, Parametertype type,
                                               Args&&... args) {
    // exists throws when the name is held by another kind, so only a same-kind duplicate gets here
    // and yields null.
    if (exists(name, type)) {
        return nullptr;
    }
    // The constructors all take the name and owner first, then the forwarded arguments in the
    // order each add* overload lists them.
    auto parameter = std::make_shared<T>(name, this, std::forward<Args>(args)...);
    // The name was just checked as absent, so this emplace always inserts.
    parameterMap.emplace(name, parameter);
    parameterList.push_back(parameter);
    return parameter;
}

bool ParameterContainer::exists(const std::wstring& name, Parametertype type) const {
    const auto it = parameterMap.find(name);
    if (it == parameterMap.end()) {
        return false;
    }
    if (it->second->type != type) {
        throw std::runtime_error("Parameter already exists with different type: " +
                                 wstring_to_utf8(name));
    }
    return true;
}

std::shared_ptr<IntParameter> ParameterContainer::addIntParameter(const std::wstring& name, int min,
                                                                  int max, int value) {
    // The short form makes the default equal to the initial value. For example,
    // addIntParameter(L"n", 0, 10, 5) declares default 5, min 0, max 10 and value 5. Its arguments
    // come in a different order from the five-value form, which starts with the default.
    return addIntParameter(name, value, min, max, value);
}

std::shared_ptr<IntParameter> ParameterContainer::addIntParameter(const std::wstring& name,
                                                                  int defaultValue, int min,
                                                                  int max, int value) {
    return declare<IntParameter>(name, Parametertype::Int, defaultValue, min, max, value);
}

std::shared_ptr<floatParameter>
ParameterContainer::addFloatParameter(const std::wstring& name, float min, float max, float value) {
    return addFloatParameter(name, value, min, max, value);
}

std::shared_ptr<floatParameter> ParameterContainer::addFloatParameter(const std::wstring& name,
                                                                      float defaultValue, float min,
                                                                      float max, float value) {
    return declare<floatParameter>(name, Parametertype::Float, defaultValue, min, max, value);
}

std::shared_ptr<boolParameter> ParameterContainer::addBoolParameter(const std::wstring& name,
                                                                    bool value) {
    // The overload is chosen by argument count: (name, value) here, and (name, defaultValue,
    // value) for the longer form.
    return addBoolParameter(name, value, value);
}

std::shared_ptr<boolParameter> ParameterContainer::addBoolParameter(const std::wstring& name,
                                                                    bool defaultValue, bool value) {
    return declare<boolParameter>(name, Parametertype::Bool, defaultValue, value);
}

std::shared_ptr<ColorParamater> ParameterContainer::addColorParameter(const std::wstring& name,
                                                                      int value) {
    return addColorParameter(name, value, value);
}

std::shared_ptr<ColorParamater> ParameterContainer::addColorParameter(const std::wstring& name,
                                                                      int defaultValue, int value) {
    return declare<ColorParamater>(name, Parametertype::Color, defaultValue, value);
}

std::shared_ptr<stringParameter> ParameterContainer::addStringParameter(const std::wstring& name,
                                                                        const std::wstring& value) {
    return addStringParameter(name, value, value);
}

std::shared_ptr<stringParameter>
ParameterContainer::addStringParameter(const std::wstring& name, const std::wstring& defaultValue,
                                       const std::wstring& value) {
    return declare<stringParameter>(name, Parametertype::String, defaultValue, value);
}

std::shared_ptr<listParameter>
ParameterContainer::addListParameter(const std::wstring& name, std::vector<std::wstring> values,
                                     const std::wstring& value) {
    return addListParameter(name, std::move(values), value, value);
}

std::shared_ptr<listParameter>
ParameterContainer::addListParameter(const std::wstring& name, std::vector<std::wstring> values,
                                     const std::wstring& defaultValue, const std::wstring& value) {
    return declare<listParameter>(name, Parametertype::List, std::move(values), defaultValue,
                                  value);
}

// The warning is logged on each failed lookup, so a misspelt name in a loop logs on every pass.
// The six getters follow the same pattern, each with its own zero value.
int ParameterContainer::getIntValue(const std::wstring& name) const {
    if (auto* p = find<IntParameter>(name, Parametertype::Int)) {
        return p->value;
    }
    spdlog::warn("Unknown int Parameters: {}", wstring_to_utf8(name));
    return 0;
}

float ParameterContainer::getFloatValue(const std::wstring& name) const {
    if (auto* p = find<floatParameter>(name, Parametertype::Float)) {
        return p->value;
    }
    spdlog::warn("Unknow Float Parameter: {}", wstring_to_utf8(name));
    return 0.0f;
}

bool ParameterContainer::getBoolValue(const std::wstring& name) const {
    if (auto* p = find<boolParameter>(name, Parametertype::Bool)) {
        return p->value;
    }
    spdlog::warn("Unknow BOOL Parameter: {}", wstring_to_utf8(name));
    return false;
}

int ParameterContainer::getColorValue(const std::wstring& name) const {
    if (auto* p = find<ColorParamater>(name, Parametertype::Color)) {
        return p->value;
    }
    spdlog::warn("Unknow COLOR Parameter: {}", wstring_to_utf8(name));
    return 0;
}

std::wstring ParameterContainer::getStringValue(const std::wstring& name) const {
    if (auto* p = find<stringParameter>(name, Parametertype::String)) {
        return p->value;
    }
    spdlog::warn("Unknow STRING Parameter: {}", wstring_to_utf8(name));
    return {};
}

std::wstring ParameterContainer::getListValue(const std::wstring& name) const {
    if (auto* p = find<listParameter>(name, Parametertype::List)) {
        return p->value;
    }
    spdlog::warn("Unknow LIST Parameter: {}", wstring_to_utf8(name));
    return {};
}

// These overloads are chosen by static type. A double argument converts equally well to int, float
// and bool, so the call is ambiguous and does not compile; pass a float instead.
void ParameterContainer::setValue(const std::wstring& name, int value) {
    if (auto* p = find<IntParameter>(name, Parametertype::Int)) {
        p->setValue(value);
    }
}

void ParameterContainer::setValue(const std::wstring& name, float value) {
    if (auto* p = find<floatParameter>(name, Parametertype::Float)) {
        p->setValue(value);
    }
}

void ParameterContainer::setValue(const std::wstring& name, bool value) {
    if (auto* p = find<boolParameter>(name, Parametertype::Bool)) {
        p->setValue(value);
    }
}

// This wstring overload reaches list parameters only. A string parameter of the same name is not
// found here and needs setStringValue.
void ParameterContainer::setValue(const std::wstring& name, const std::wstring& value) {
    if (auto* p = find<listParameter>(name, Parametertype::List)) {
        p->setValue(value);
    }
}

void ParameterContainer::setStringValue(const std::wstring& name, const std::wstring& value) {
    if (auto* p = find<stringParameter>(name, Parametertype::String)) {
        p->setValue(value);
    }
}

// Writes the atomic directly instead of going through a setter. No range check is made, so any int
// is stored.
void ParameterContainer::setColorValue(const std::wstring& name, int value) {
    if (auto* p = find<ColorParamater>(name, Parametertype::Color)) {
        p->value = value;
    }
}

} // namespace helper
