// The exposure-time field: what may be typed, a width that fits the owner's texts, and the report
// of typed text on Return, Enter or leaving the field.

#include "app/qt/QtDecimalSpinner.h"

#include <algorithm>
#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "app/qt/QtSlotGuard.h"

namespace app::QtView {

namespace {

bool isInteger(const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// The text between the prefix and the suffix when it has them, trimmed, with "," read as ".".
QString stripped(const QString& text, const QString& prefix, const QString& suffix) {
    QString inner = text;
    if (!prefix.isEmpty() && inner.startsWith(prefix)) {
        inner.remove(0, prefix.size());
    }
    if (!suffix.isEmpty() && inner.endsWith(suffix)) {
        inner.chop(suffix.size());
    }
    return inner.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

QtDecimalSpinner::ExpValidator::ExpValidator(QtDecimalSpinner* spinner)
    : QValidator(spinner), spinner_(spinner) {}

QValidator::State QtDecimalSpinner::ExpValidator::validate(QString& text, int& position) const {
    (void)position;
    if (!spinner_) {
        return validateText(text);
    }
    return validateText(stripped(text, spinner_->prefix(), spinner_->suffix()));
}

QValidator::State QtDecimalSpinner::ExpValidator::validateText(const QString& text) {
    if (text.isEmpty()) {
        return Acceptable;
    }
    bool isFloat = false;
    text.toDouble(&isFloat);
    if (isFloat || isInteger(text)) {
        return Acceptable;
    }
    const QStringList parts = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        return Invalid;
    }
    if (isInteger(parts[0])) {
        return parts[1].isEmpty() || isInteger(parts[1]) ? Acceptable : Invalid;
    }
    if (!parts[0].isEmpty()) {
        return Invalid;
    }
    return isInteger(parts[1]) ? Acceptable : Invalid;
}

QtDecimalSpinner::QtDecimalSpinner(QWidget* parent)
    : QSpinBox(parent), validator_(new ExpValidator(this)) {
    lineEdit()->installEventFilter(this);
    lineEdit()->setValidator(validator_);
}

void QtDecimalSpinner::setTextAndPosition(const std::wstring& text, int position) {
    text_ = text;
    position_ = position;
    const QSignalBlocker blocker(this);
    setValue(position);
    // The field shows the new text even when the position stayed.
    lineEdit()->setText(prefix() + QString::fromStdWString(text) + suffix());
}

void QtDecimalSpinner::setTextsToFit(std::vector<std::wstring> texts) {
    textsToFit_ = std::move(texts);
    updateGeometry();
}

QSize QtDecimalSpinner::fitted(QSize hint) const {
    if (textsToFit_.empty()) {
        return hint;
    }
    ensurePolished();
    const QFontMetrics metrics(fontMetrics());
    int widest = 0;
    for (const auto& text : textsToFit_) {
        // As the spin box measures its own texts: a blank more, and room for the cursor.
        const QString shown =
            prefix() + QString::fromStdWString(text) + suffix() + QLatin1Char(' ');
        widest = std::max(widest, metrics.horizontalAdvance(shown) + 2);
    }
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize needed =
        style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(widest, hint.height()), this);
    hint.setWidth(std::max(hint.width(), needed.width()));
    return hint;
}

QSize QtDecimalSpinner::sizeHint() const {
    return fitted(QSpinBox::sizeHint());
}

QSize QtDecimalSpinner::minimumSizeHint() const {
    return fitted(QSpinBox::minimumSizeHint());
}

QString QtDecimalSpinner::cleanText() const {
    return stripped(lineEdit()->text(), prefix(), suffix());
}

QString QtDecimalSpinner::textFromValue(int value) const {
    (void)value;
    return QString::fromStdWString(text_);
}

int QtDecimalSpinner::valueFromText(const QString& text) const {
    (void)text;
    return position_;
}

QValidator::State QtDecimalSpinner::validate(QString& text, int& position) const {
    return validator_->validate(text, position);
}

void QtDecimalSpinner::keyPressEvent(QKeyEvent* event) {
    // The text as it was before this key: a later focus loss reports only a newer text.
    text_ = cleanText().toStdWString();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        runGuarded("QtDecimalSpinner", [this] { eventTextChanged(nullptr, text_); });
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void QtDecimalSpinner::reportTypedText() {
    const std::wstring clean = cleanText().toStdWString();
    if (clean != text_) {
        runGuarded("QtDecimalSpinner", [&] { eventTextChanged(nullptr, clean); });
    }
}

bool QtDecimalSpinner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::FocusOut) {
        reportTypedText();
    }
    return false;
}

void QtDecimalSpinner::focusOutEvent(QFocusEvent* event) {
    // The spin box holds the focus for its line edit and hands the focus loss to the line edit's
    // event() directly, past its event filters: the loss is seen here.
    reportTypedText();
    QSpinBox::focusOutEvent(event);
}

} // namespace app::QtView
