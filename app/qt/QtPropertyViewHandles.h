#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPointer>

#include "app/core/property_view.h"

namespace app::QtView {

class BoolParamater;
class DynListParameter;
class ExposureParameter;
class FilenameParameter;
class FloatParameter;
class IntParameter;
class ListParameter;
class PushParameter;
class StringParameter;

// The handles the property dock hands out: each adapts one row of a property grid (its label and
// its editor) to a handle interface. Setters go through the row's own setters; the row's events
// come out of the handle's events with the handle as sender.
//
// Neither side keeps the other alive: the handle watches its widgets through guarded pointers
// (after the dock deleted a row, the handle's operations do nothing and value() is empty), and
// the row's handlers reach the handle through a weak reference (after the holder dropped the
// handle, the row's edits go nowhere). Handles are made by create() and held by shared
// pointers.

class QtPropertyViewRangeParameter : public IPropertyViewRangeParameter {
public:
    static std::shared_ptr<QtPropertyViewRangeParameter> create(QLabel* label, IntParameter* row);

    void setEnabled(bool enabled) override;
    // The range is fixed when the row is made: both throw std::runtime_error.
    void setMinimum(int minimum) override;
    void setMaximum(int maximum) override;
    void setValue(int value) override;

private:
    QtPropertyViewRangeParameter(QLabel* label, IntParameter* row);
    QPointer<QLabel> label_;
    QPointer<IntParameter> row_;
};

class QtPropertyViewAbsParameter : public IPropertyViewAbsParameter {
public:
    static std::shared_ptr<QtPropertyViewAbsParameter> create(QLabel* label, FloatParameter* row);

    void setEnabled(bool enabled) override;
    // The range is fixed when the row is made: both do nothing.
    void setMinimum(float minimum) override;
    void setMaximum(float maximum) override;
    void setValue(float value) override;
    void setDimFunction(zorgx::ValueDimFunction function) override;
    void setSuffix(const std::wstring& suffix) override;

private:
    QtPropertyViewAbsParameter(QLabel* label, FloatParameter* row);
    QPointer<QLabel> label_;
    QPointer<FloatParameter> row_;
};

class QtPropertyViewExposureParameter : public IPropertyViewExposureParameter {
public:
    static std::shared_ptr<QtPropertyViewExposureParameter> create(QLabel* label,
                                                                   ExposureParameter* row);

    void setEnabled(bool enabled) override;
    // The range is fixed when the row is made: both do nothing.
    void setMinimum(float minimum) override;
    void setMaximum(float maximum) override;
    void setValue(float seconds) override;
    void setDimFunction(zorgx::ValueDimFunction function) override;
    void update() override;

private:
    QtPropertyViewExposureParameter(QLabel* label, ExposureParameter* row);
    QPointer<QLabel> label_;
    QPointer<ExposureParameter> row_;
};

class QtPropertyViewListParameter : public IPropertyViewListParameter {
public:
    static std::shared_ptr<QtPropertyViewListParameter> create(QLabel* label, ListParameter* row);

    void setEnabled(bool enabled) override;
    void setValues(const std::vector<std::wstring>& values) override;
    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    QtPropertyViewListParameter(QLabel* label, ListParameter* row);
    QPointer<QLabel> label_;
    QPointer<ListParameter> row_;
};

class QtPropertyViewSwitchParamater : public IPropertyViewSwitchParamater {
public:
    static std::shared_ptr<QtPropertyViewSwitchParamater> create(QLabel* label, BoolParamater* row);

    void setEnabled(bool enabled) override;
    void setValue(bool value) override;

private:
    QtPropertyViewSwitchParamater(QLabel* label, BoolParamater* row);
    QPointer<QLabel> label_;
    QPointer<BoolParamater> row_;
};

// A push-button row painted with a colour; a click opens the colour dialog.
class QtPropertyViewColorParameter : public IPropertyViewColorParameter {
public:
    static std::shared_ptr<QtPropertyViewColorParameter> create(QLabel* label, PushParameter* row,
                                                                int color);

    void setEnabled(bool enabled) override;
    void setValue(int color) override;
    // The colour the button shows (0xAARRGGBB).
    int color() const { return color_; }

private:
    QtPropertyViewColorParameter(QLabel* label, PushParameter* row, int color);
    // The dialog at the shown colour; a chosen colour is shown and reported.
    void chooseColor();

    QPointer<QLabel> label_;
    QPointer<PushParameter> row_;
    int color_;
};

class QtPropertyViewStringParamater : public IPropertyViewStringParameter {
public:
    static std::shared_ptr<QtPropertyViewStringParamater> create(QLabel* label,
                                                                 StringParameter* row);

    void setEnabled(bool enabled) override;
    void setValue(const std::wstring& value) override;
    void setReadOnly(bool readOnly) override;
    void setValid(bool valid) override;
    std::wstring value() override;

private:
    QtPropertyViewStringParamater(QLabel* label, StringParameter* row);
    QPointer<QLabel> label_;
    QPointer<StringParameter> row_;
};

class QtPropertyDynListParameter : public IPropertyViewDynListParameter {
public:
    static std::shared_ptr<QtPropertyDynListParameter> create(QLabel* label, DynListParameter* row);

    void setEnabled(bool enabled) override;
    void setValues(const std::vector<std::wstring>& values) override;
    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    QtPropertyDynListParameter(QLabel* label, DynListParameter* row);
    QPointer<QLabel> label_;
    QPointer<DynListParameter> row_;
};

class QtPropertyViewFilenameParamater : public IPropertyViewFilenameParameter {
public:
    static std::shared_ptr<QtPropertyViewFilenameParamater> create(QLabel* label,
                                                                   FilenameParameter* row);

    void setEnabled(bool enabled) override;
    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    QtPropertyViewFilenameParamater(QLabel* label, FilenameParameter* row);
    QPointer<QLabel> label_;
    QPointer<FilenameParameter> row_;
};

class QtPropertyViewPushParam : public IPropertyViewPushParamater {
public:
    static std::shared_ptr<QtPropertyViewPushParam> create(QLabel* label, PushParameter* row);

    void setEnabled(bool enabled) override;
    void setButtonText(const std::wstring& text) override;
    void setDescText(const std::wstring& text) override;

private:
    QtPropertyViewPushParam(QLabel* label, PushParameter* row);
    QPointer<QLabel> label_;
    QPointer<PushParameter> row_;
};

} // namespace app::QtView
