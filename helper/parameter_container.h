#pragma once

// ParameterContainer: an ordered set of named, typed parameters (int, float, bool, list, string,
// colour) with change notification and a JSON text form.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "helper/shared_value.h"

namespace helper {

class ParameterContainer;

// Kinds of parameter; the numbers are stored in every parameter.
enum class Parametertype : int {
    Int = 1,
    Float = 2,
    Bool = 3,
    List = 4,
    String = 5,
    Color = 6,
};

// Base of every parameter. `owner` is the store that declared it (not owned); every change
// made through a setter is reported to that store's on_change.
//
// Threads: the GUI thread sets values while a streaming thread reads them (the live filters,
// the overlay scripts of a recording), so every `value` is atomic or a SharedText. Everything
// else is fixed at declaration.
class Parameter {
public:
    Parameter(std::wstring name_, Parametertype type_, ParameterContainer* owner_)
        : name(std::move(name_)), type(type_), owner(owner_) {}
    virtual ~Parameter() = default;

    std::wstring name;
    Parametertype type;
    ParameterContainer* owner;

protected:
    void notify();
};

class IntParameter : public Parameter {
public:
    IntParameter(const std::wstring& name, ParameterContainer* owner, int defaultValue, int min,
                 int max, int value);

    // Stores the value clamped to [min, max] (max wins when min > max) and notifies.
    void setValue(int v);

    int min;
    int max;
    std::atomic<int> value;
    int defaultValue;
};

class floatParameter : public Parameter {
public:
    floatParameter(const std::wstring& name, ParameterContainer* owner, float defaultValue,
                   float min, float max, float value);

    // Stores the value clamped to [min, max] (NaN becomes min) and notifies.
    void setValue(float v);

    float min;
    float max;
    std::atomic<float> value;
    float defaultValue;
};

class boolParameter : public Parameter {
public:
    boolParameter(const std::wstring& name, ParameterContainer* owner, bool defaultValue,
                  bool value);

    void setValue(bool v);

    std::atomic<bool> value;
    bool defaultValue;
};

class listParameter : public Parameter {
public:
    listParameter(const std::wstring& name, ParameterContainer* owner,
                  std::vector<std::wstring> values, const std::wstring& defaultValue,
                  const std::wstring& value);

    // Takes the text (and notifies) only when it is one of `values`.
    void setValue(const std::wstring& v);

    std::vector<std::wstring> values;
    SharedText value;
    std::wstring defaultValue;
};

class stringParameter : public Parameter {
public:
    stringParameter(const std::wstring& name, ParameterContainer* owner,
                    const std::wstring& defaultValue, const std::wstring& value);

    void setValue(const std::wstring& v);

    SharedText value;
    std::wstring defaultValue;
};

// A colour as one 32-bit integer. Set only through ParameterContainer::setColorValue or by
// loading, neither of which notifies.
class ColorParamater : public Parameter {
public:
    ColorParamater(const std::wstring& name, ParameterContainer* owner, int defaultValue,
                   int value);

    std::atomic<int> value;
    int defaultValue;
};

// An ordered set of named, typed parameters with a JSON text form.
//
// The owner declares each parameter once; afterwards values are read and set by name or
// through the parameter objects. Declaring twice with the same kind returns an empty
// pointer and changes nothing. Values may be set and read on different threads; declaring
// and copying a store are for its owner's thread only.
class ParameterContainer {
public:
    ParameterContainer() = default;

    std::shared_ptr<IntParameter> addIntParameter(const std::wstring& name, int min, int max,
                                                  int value);
    std::shared_ptr<IntParameter> addIntParameter(const std::wstring& name, int defaultValue,
                                                  int min, int max, int value);
    std::shared_ptr<floatParameter> addFloatParameter(const std::wstring& name, float min,
                                                      float max, float value);
    std::shared_ptr<floatParameter> addFloatParameter(const std::wstring& name, float defaultValue,
                                                      float min, float max, float value);
    std::shared_ptr<boolParameter> addBoolParameter(const std::wstring& name, bool value);
    std::shared_ptr<boolParameter> addBoolParameter(const std::wstring& name, bool defaultValue,
                                                    bool value);
    std::shared_ptr<ColorParamater> addColorParameter(const std::wstring& name, int value);
    std::shared_ptr<ColorParamater> addColorParameter(const std::wstring& name, int defaultValue,
                                                      int value);
    std::shared_ptr<stringParameter> addStringParameter(const std::wstring& name,
                                                        const std::wstring& value);
    std::shared_ptr<stringParameter> addStringParameter(const std::wstring& name,
                                                        const std::wstring& defaultValue,
                                                        const std::wstring& value);
    std::shared_ptr<listParameter> addListParameter(const std::wstring& name,
                                                    std::vector<std::wstring> values,
                                                    const std::wstring& value);
    std::shared_ptr<listParameter> addListParameter(const std::wstring& name,
                                                    std::vector<std::wstring> values,
                                                    const std::wstring& defaultValue,
                                                    const std::wstring& value);

    // False when no parameter has this name; true when one of this kind has it. Throws
    // std::runtime_error "Parameter already exists with different type: <name>" otherwise.
    bool exists(const std::wstring& name, Parametertype type) const;

    // Unknown name or other kind: a warning and the zero value.
    int getIntValue(const std::wstring& name) const;
    float getFloatValue(const std::wstring& name) const;
    bool getBoolValue(const std::wstring& name) const;
    int getColorValue(const std::wstring& name) const;
    std::wstring getStringValue(const std::wstring& name) const;
    std::wstring getListValue(const std::wstring& name) const;

    // Act like the kind's own setter; an unknown name or other kind is ignored.
    // The overload is chosen by the value's static type: INT, FLOAT, BOOL and LIST.
    void setValue(const std::wstring& name, int value);
    void setValue(const std::wstring& name, float value);
    void setValue(const std::wstring& name, bool value);
    void setValue(const std::wstring& name, const std::wstring& value);
    // Keeps a wide literal from reaching the bool overload.
    void setValue(const std::wstring& name, const wchar_t* value) {
        setValue(name, std::wstring(value));
    }
    void setStringValue(const std::wstring& name, const std::wstring& value);
    // Stores the colour without notification.
    void setColorValue(const std::wstring& name, int value);

    // The JSON document {"paramaters": {...}}, 4-space indent; empty string on failure.
    std::string serialize() const;
    // Sets the values of declared parameters from such a document. Failures are logged,
    // never thrown; a text that cannot be read leaves every value as it was. False when a
    // failure was logged, so that a caller can keep a damaged file instead of replacing it.
    bool deserialize(const std::string& text);

    std::map<std::wstring, std::shared_ptr<Parameter>> parameterMap;
    std::vector<std::shared_ptr<Parameter>> parameterList; // declaration order
    std::function<void(Parameter*)> on_change;

private:
    template <typename T>
    T* find(const std::wstring& name, Parametertype type) const;
    template <typename T, typename... Args>
    std::shared_ptr<T> declare(const std::wstring& name, Parametertype type, Args&&... args);
};

} // namespace helper
