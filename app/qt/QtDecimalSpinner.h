#pragma once

// The number field of the exposure-time row: it shows the texts its owner gives ("1/500") and
// hands typed text back to the owner to parse.

#include <string>
#include <vector>

#include <QSpinBox>
#include <QValidator>

#include "app_core/event.h"

namespace app::QtView {

// The number field of the exposure-time row: a spin box whose value is a slider position but
// whose shown text ("1/500", "0.500000") comes from its owner. Arrow keys, page keys and the
// wheel step the position as usual; typed text is not interpreted here but reported through
// eventTextChanged when the user presses Return or Enter or leaves the field, and the owner
// parses it.
class QtDecimalSpinner : public QSpinBox {
public:
    // Accepts what may be typed: nothing, a number, or a fraction of two integers ("1/500",
    // "1/", "/500"); a decimal comma counts as a point. The spinner's prefix and suffix, which
    // the field shows around the text, are not part of what is checked.
    class ExpValidator : public QValidator {
    public:
        explicit ExpValidator(QtDecimalSpinner* spinner);
        State validate(QString& text, int& position) const override;
        // The rule on a text without prefix and suffix.
        static State validateText(const QString& text);

    private:
        QtDecimalSpinner* spinner_;
    };

    explicit QtDecimalSpinner(QWidget* parent);

    // The field the user types into.
    using QSpinBox::lineEdit;

    // Stores the text shown for every position and the position reported for every typed
    // text, and shows both without raising valueChanged.
    void setTextAndPosition(const std::wstring& text, int position);
    std::wstring storedText() const { return text_; }
    int storedPosition() const { return position_; }

    // The field's text without prefix, suffix and surrounding blanks, with "," read as ".".
    QString cleanText() const;

    // The widest texts the owner may show: the field is made wide enough for each of them with
    // prefix and suffix, so no shown text scrolls its start out of sight.
    void setTextsToFit(std::vector<std::wstring> texts);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The typed text (as cleanText gives it); raised with no sender.
    Event<std::wstring> eventTextChanged;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Reports the clean text when it differs from the stored one (the field lost the focus).
    void reportTypedText();

    // The spin box's own hint widened to the texts to fit.
    QSize fitted(QSize hint) const;

    std::wstring text_;
    int position_ = 0;
    std::vector<std::wstring> textsToFit_;
    ExpValidator* validator_;
};

} // namespace app::QtView
