// The ribbon and quick-access buttons, their list entries and check marks, and the grey form of
// an icon that disabled buttons show.

#include "app/qt/QtMenuButton.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "app/qt/QtPixmaps.h"

namespace app {

namespace {

// The loaded picture becomes the normal form. A grey silhouette is added as the disabled form only
// when a picture was actually loaded, so a missing file yields no grey image made from nothing.
QIcon iconWithGreyedOutDisabledForm(const std::wstring& file_name) {
    const QPixmap pixmap = QtView::loadPixmap(file_name);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    if (!pixmap.isNull()) {
        icon.addPixmap(createGrayedOutIconPixmap(pixmap), QIcon::Disabled, QIcon::Off);
    }
    return icon;
}

} // namespace

QPixmap createGrayedOutIconPixmap(const QPixmap& pixmap) {
    // A fully opaque grey canvas the size of the picture, in a format with an alpha channel for
    // the composition below.
    QImage image(pixmap.width(), pixmap.height(), QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128, 255));
    QPainter painter(&image);
    // Keeps the grey where the picture is opaque, with the picture's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
    // Because the grey canvas is fully opaque, the result is grey scaled by the picture's alpha. A
    // pixel of alpha 0 turns transparent, 255 stays solid grey and 128 becomes half-transparent
    // grey; the picture's own colours drop out.
    painter.drawPixmap(0, 0, pixmap);
    // The painter must end before the image is converted, so that all painting has reached it.
    painter.end();
    return QPixmap::fromImage(image);
}

// --- QtMenuButton ---

QtMenuButton::QtMenuButton(const std::wstring& text) {
    const QString qtext = QString::fromStdWString(text);
    setObjectName(qtext);
    setText(qtext);
    setAutoFillBackground(true);
    setEnabled(true);
    // Each click raises onClick with the button itself as sender.
    connect(this, &QToolButton::clicked, this, [this] { onClick(this); });
}

void QtMenuButton::set_text(const std::wstring& text) {
    setText(QString::fromStdWString(text));
}

void QtMenuButton::set_toolTip(const std::wstring& text) {
    setToolTip(QString::fromStdWString(text));
}

void QtMenuButton::set_image(const std::wstring& file_name) {
    setIcon(iconWithGreyedOutDisabledForm(file_name));
}

void QtMenuButton::set_enabled(bool enabled) {
    setEnabled(enabled);
}

void QtMenuButton::set_checkable(bool checkable) {
    setCheckable(checkable);
}

void QtMenuButton::set_checked(bool checked) {
    setChecked(checked);
}

// --- QtMenuListButton ---

QtMenuListButton::QtMenuListButton(const std::wstring& text)
    : menu_(new QMenu(QStringLiteral("Title"))) {
    const QString qtext = QString::fromStdWString(text);
    setObjectName(qtext);
    setText(qtext);
    setEnabled(true);
    setMinimumSize(96, 64);
    // An instant popup here matches the default value of mode_.
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    // onShowMenu fires each time the list is about to open.
    connect(menu_, &QMenu::aboutToShow, this, [this] { onShowMenu(this); });
    connect(this, &QToolButton::clicked, this, [this] { onClick(this); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* chosen) { onTriggered(chosen); });
}

QtMenuListButton::~QtMenuListButton() {
    delete menu_;
}

void QtMenuListButton::set_mode(popup_mode mode) {
    // An unrecognised mode leaves both Qt's popup mode and mode_ as they were.
    switch (mode) {
    case popup_mode::Instant:
        setPopupMode(QToolButton::InstantPopup);
        break;
    case popup_mode::MenuButton:
        setPopupMode(QToolButton::MenuButtonPopup);
        break;
    default:
        return;
    }
    mode_ = mode;
}

void QtMenuListButton::clear() {
    menu_->clear();
}

void QtMenuListButton::add_item(const std::wstring& text) {
    QAction* action = menu_->addAction(QString::fromStdWString(text));
    // Entries start unchecked, and duplicate texts are kept as separate entries.
    action->setCheckable(true);
    action->setChecked(false);
}

std::vector<std::wstring> QtMenuListButton::items() {
    std::vector<std::wstring> texts;
    for (QAction* action : menu_->actions()) {
        texts.push_back(action->text().toStdWString());
    }
    return texts;
}

void QtMenuListButton::set_text(const std::wstring& text) {
    setText(QString::fromStdWString(text));
}

void QtMenuListButton::set_image(const std::wstring& file_name) {
    setIcon(iconWithGreyedOutDisabledForm(file_name));
}

void QtMenuListButton::set_enabled(bool enabled) {
    setAutoFillBackground(true);
    setEnabled(enabled);
}

void QtMenuListButton::set_selected_item(const std::wstring& text) {
    const QString qtext = QString::fromStdWString(text);
    for (QAction* action : menu_->actions()) {
        // Every entry with that text is checked and every other one unchecked; a text not in the
        // list unchecks them all.
        action->setChecked(action->text() == qtext);
    }
}

void QtMenuListButton::set_toolTip(const std::wstring& text) {
    setToolTip(QString::fromStdWString(text));
}

void QtMenuListButton::onTriggered(QAction* chosen) {
    // Qt toggles a checkable action before triggered arrives, so all entries are unchecked first.
    // The chosen entry's index is its position: choosing the third of A, B, C gives 2.
    int index = 0;
    int position = 0;
    for (QAction* action : menu_->actions()) {
        action->setChecked(false);
        if (action == chosen) {
            index = position;
        }
        ++position;
    }
    // Only Instant mode re-checks the chosen entry; in MenuButton mode the list ends with nothing
    // checked.
    if (mode_ == popup_mode::Instant) {
        chosen->setChecked(true);
    }
    onSelectedItemChanged(this, chosen->text().toStdWString(), index);
}

} // namespace app
