// The simple rows of the property grid and the events they raise.

#include "app/qt/QtSimpleRows.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "app/qt/QtSlotGuard.h"
#include "app_core/localization.h"

namespace app::QtView {

// checked_ is set before the slot is connected, and the box is set under a blocker, so building a
// row raises no eventValueChanged.
BoolParamater::BoolParamater(bool state, QWidget* parent) : QCheckBox(parent), checked_(state) {
    {
        const QSignalBlocker blocker(this);
        QCheckBox::setChecked(state);
    }
    // Any state other than Qt::Unchecked counts as checked, so a tristate box's partial state
    // reads as true. The slot runs through guarded, so a throwing subscriber costs a log line
    // instead of reaching Qt's event loop.
    connect(this, &QCheckBox::stateChanged, this, guarded("BoolParamater", [this](int state) {
                checked_ = state != Qt::Unchecked;
                eventValueChanged(this, checked_);
            }));
}

void BoolParamater::setChecked(bool state) {
    if (state == checked_) {
        return;
    }
    checked_ = state;
    {
        // The blocker keeps the stateChanged slot above from raising a second event, so the one
        // event below is raised after checked_ already holds the new state.
        const QSignalBlocker blocker(this);
        QCheckBox::setChecked(state);
    }
    eventValueChanged(this, state);
}

// The caption stays the translated "Push" of context PushParameter until the owner sets its own.
PushParameter::PushParameter(QWidget* parent)
    : QPushButton(QCoreApplication::translate("PushParameter", "Push"), parent) {
    connect(this, &QPushButton::clicked, this,
            guarded("PushParameter", [this] { eventClicked(this); }));
}

StringParameter::StringParameter(const std::wstring& text, QWidget* parent)
    : QLineEdit(QString::fromStdWString(text), parent) {
    setReadOnly(true);
    setAlignment(Qt::AlignLeft);
    setMaximumWidth(1000);
    // textChanged fires for typed text and for setText alike, so both reach eventValueChanged;
    // text_ is not touched here, so after typing text() and the shown text can differ.
    connect(this, &QLineEdit::textChanged, this,
            guarded("StringParameter", [this](const QString& shown) {
                eventValueChanged(this, shown.toStdWString());
            }));
}

void StringParameter::setText(const std::wstring& text) {
    text_ = text;
    QLineEdit::setText(QString::fromStdWString(text));
}

void StringParameter::setValid(bool valid) {
    // Only the border colour is styled, and any other style sheet set on this row is replaced.
    setStyleSheet(valid ? QStringLiteral("QLineEdit { border-color: #3f3f46;}")
                        : QStringLiteral("QLineEdit { border-color: #ff0000;}"));
}

FilenameParameter::FilenameParameter(const std::wstring& filename, QWidget* parent)
    : QWidget(parent), filename_(filename),
      edit_(new QLineEdit(QString::fromStdWString(filename), this)),
      button_(new QPushButton(QString::fromStdWString(Localization::getString("Messages/Browse")),
                              this)) {
    edit_->setReadOnly(true);
    edit_->setAlignment(Qt::AlignLeft);
    button_->setMinimumWidth(75);
    button_->setMaximumHeight(24);
    // The edit gets stretch 1 and the button 0, so extra width goes to the name; zero margins keep
    // the pair flush with the row's edges.
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_, 0);

    // The user cannot type into the read-only edit, so this fires for text set through lineEdit()
    // from outside; filename_ is updated before subscribers see the event.
    connect(edit_, &QLineEdit::textChanged, this,
            guarded("FilenameParameter", [this](const QString& shown) {
                filename_ = shown.toStdWString();
                eventValueChanged(this, filename_);
            }));
    connect(button_, &QPushButton::clicked, this,
            guarded("FilenameParameter", [this] { eventBrowse(this); }));
}

void FilenameParameter::setFilename(const std::wstring& filename) {
    filename_ = filename;
    // The blocker silences the textChanged slot above, so setFilename raises no event.
    const QSignalBlocker blocker(edit_);
    edit_->setText(QString::fromStdWString(filename));
}

InfoParameter::InfoParameter(const std::wstring& text, QWidget* parent)
    : QLabel(QString::fromStdWString(text), parent), info_(text) {
    show();
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The Ignored size policy together with word wrap lets a long text wrap to the width the
    // layout gives, instead of widening the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setWordWrap(true);
    adjustSize();
}

void InfoParameter::setInfo(const std::wstring& text) {
    setText(QString::fromStdWString(text));
    adjustSize();
    info_ = text;
}

} // namespace app::QtView
