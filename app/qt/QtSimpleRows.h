#pragma once

// The simple rows of the property grid: check box, push button, text, file name and read-only
// information.

#include <string>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app_core/event.h"

namespace app::QtView {

// The simple rows of the property grid. Each row is its own editor widget and the sender of its
// events; the handles of the property dock and the docks' own handlers subscribe to them.

// A check box without caption.
class BoolParamater : public QCheckBox, public IViewBase {
public:
    // Shows the state without raising an event.
    BoolParamater(bool state, QWidget* parent);

    bool checked() const { return checked_; }
    // Nothing when the state is the stored one; otherwise stores and shows it and raises
    // eventValueChanged once.
    void setChecked(bool state);

    // Every change of the state, by the user or by setChecked.
    Event<bool> eventValueChanged;

private:
    bool checked_;
};

// A push button; its owner sets the caption.
class PushParameter : public QPushButton, public IViewBase {
public:
    explicit PushParameter(QWidget* parent);

    Event<> eventClicked;
};

// A one-line text, read-only until made writable.
class StringParameter : public QLineEdit, public IViewBase {
public:
    // Shows the text; the stored text stays empty until setText.
    StringParameter(const std::wstring& text, QWidget* parent);

    // The text last given to setText.
    std::wstring text() const { return text_; }
    // Stores and shows the text; a change of the shown text raises eventValueChanged.
    void setText(const std::wstring& text);
    // A red border when not valid.
    void setValid(bool valid);

    // Every change of the shown text (typed or set), with the new text.
    Event<std::wstring> eventValueChanged;

private:
    std::wstring text_;
};

// A read-only file or folder name with a browse button; the row opens no dialog itself.
class FilenameParameter : public QWidget, public IViewBase {
public:
    FilenameParameter(const std::wstring& filename, QWidget* parent);

    std::wstring filename() const { return filename_; }
    // Stores and shows the name without raising an event.
    void setFilename(const std::wstring& filename);

    QLineEdit* lineEdit() const { return edit_; }
    QPushButton* browseButton() const { return button_; }

    // A change of the shown name that did not come from setFilename.
    Event<std::wstring> eventValueChanged;
    Event<> eventBrowse;

private:
    std::wstring filename_;
    QLineEdit* edit_;
    QPushButton* button_;
};

// A text shown as it is.
class InfoParameter : public QLabel, public IViewBase {
public:
    InfoParameter(const std::wstring& text, QWidget* parent);

    std::wstring info() const { return info_; }
    void setInfo(const std::wstring& text);

private:
    std::wstring info_;
};

} // namespace app::QtView
