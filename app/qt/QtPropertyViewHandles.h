#pragma once

// The handles of the property dock's rows: one template for what they share (the guarded label
// and editor, enabling both) and one small adapter per row kind.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPointer>

#include "app_core/property_view.h"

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

// What every handle shares: the row's label and editor behind guarded pointers, and enabling
// both together. Interface is the handle interface, Row the editor widget.
template <typename Interface, typename Row>
class QtRowHandle : public Interface {
public:
    void setEnabled(bool enabled) override {
        if (label_) {
            label_->setEnabled(enabled);
        }
        if (row_) {
            row_->setEnabled(enabled);
        }
    }

protected:
    QtRowHandle(QLabel* label, Row* row) : label_(label), row_(row) {}

    QPointer<QLabel> label_;
    QPointer<Row> row_;
};

class QtPropertyViewRangeParameter : public QtRowHandle<IPropertyViewRangeParameter, IntParameter> {
public:
    static std::shared_ptr<QtPropertyViewRangeParameter> create(QLabel* label, IntParameter* row);

    // The range is fixed when the row is made: both throw std::runtime_error.
    void setMinimum(int minimum) override;
    void setMaximum(int maximum) override;
    void setValue(int value) override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewAbsParameter : public QtRowHandle<IPropertyViewAbsParameter, FloatParameter> {
public:
    static std::shared_ptr<QtPropertyViewAbsParameter> create(QLabel* label, FloatParameter* row);

    // The range is fixed when the row is made: both do nothing.
    void setMinimum(float minimum) override;
    void setMaximum(float maximum) override;
    void setValue(float value) override;
    void setDimFunction(zorgx::ValueDimFunction function) override;
    void setSuffix(const std::wstring& suffix) override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewExposureParameter
    : public QtRowHandle<IPropertyViewExposureParameter, ExposureParameter> {
public:
    static std::shared_ptr<QtPropertyViewExposureParameter> create(QLabel* label,
                                                                   ExposureParameter* row);

    // The range is fixed when the row is made: both do nothing.
    void setMinimum(float minimum) override;
    void setMaximum(float maximum) override;
    void setValue(float seconds) override;
    void setDimFunction(zorgx::ValueDimFunction function) override;
    void update() override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewListParameter : public QtRowHandle<IPropertyViewListParameter, ListParameter> {
public:
    static std::shared_ptr<QtPropertyViewListParameter> create(QLabel* label, ListParameter* row);

    void setValues(const std::vector<std::wstring>& values) override;
    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewSwitchParamater
    : public QtRowHandle<IPropertyViewSwitchParamater, BoolParamater> {
public:
    static std::shared_ptr<QtPropertyViewSwitchParamater> create(QLabel* label, BoolParamater* row);

    void setValue(bool value) override;

private:
    using QtRowHandle::QtRowHandle;
};

// A push-button row painted with a colour; a click opens the colour dialog.
class QtPropertyViewColorParameter
    : public QtRowHandle<IPropertyViewColorParameter, PushParameter> {
public:
    static std::shared_ptr<QtPropertyViewColorParameter> create(QLabel* label, PushParameter* row,
                                                                int color);

    void setValue(int color) override;
    // The colour the button shows (0xAARRGGBB).
    int color() const { return color_; }

private:
    QtPropertyViewColorParameter(QLabel* label, PushParameter* row, int color);
    // The dialog at the shown colour; a chosen colour is shown and reported.
    void chooseColor();

    int color_;
};

class QtPropertyViewStringParamater
    : public QtRowHandle<IPropertyViewStringParameter, StringParameter> {
public:
    static std::shared_ptr<QtPropertyViewStringParamater> create(QLabel* label,
                                                                 StringParameter* row);

    void setValue(const std::wstring& value) override;
    void setReadOnly(bool readOnly) override;
    void setValid(bool valid) override;
    std::wstring value() override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyDynListParameter
    : public QtRowHandle<IPropertyViewDynListParameter, DynListParameter> {
public:
    static std::shared_ptr<QtPropertyDynListParameter> create(QLabel* label, DynListParameter* row);

    void setValues(const std::vector<std::wstring>& values) override;
    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewFilenameParamater
    : public QtRowHandle<IPropertyViewFilenameParameter, FilenameParameter> {
public:
    static std::shared_ptr<QtPropertyViewFilenameParamater> create(QLabel* label,
                                                                   FilenameParameter* row);

    void setValue(const std::wstring& value) override;
    std::wstring value() override;

private:
    using QtRowHandle::QtRowHandle;
};

class QtPropertyViewPushParam : public QtRowHandle<IPropertyViewPushParamater, PushParameter> {
public:
    static std::shared_ptr<QtPropertyViewPushParam> create(QLabel* label, PushParameter* row);

    void setButtonText(const std::wstring& text) override;
    void setDescText(const std::wstring& text) override;

private:
    using QtRowHandle::QtRowHandle;
};

} // namespace app::QtView
