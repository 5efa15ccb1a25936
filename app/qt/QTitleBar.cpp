// The main window's title bar: its layout and look, the quick-access buttons on either side, and
// moving, maximising and restoring the window with the mouse.

#include "app/qt/QTitleBar.h"

#include <cmath>
#include <stdexcept>

#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "app/qt/QtPixmaps.h"

namespace app::QtView {

namespace {

const QString windowButtonStyle =
    QStringLiteral("QToolButton { padding: 1px;margin: 0px;min-width: 24px;min-height: 30px;}");
// Room for the menu arrow of buttons that open their list at once.
const QString instantPopupStyle = QStringLiteral(
    "QToolButton { padding: 1px;margin: 0px;padding-right: 8px;min-width: 32px;min-height: "
    "30px;}");
const QString iconLabelStyle = QStringLiteral("QLabel { padding-left: 0px; min-width: 32px; }");

// Pixels along the window's left and right edges (and the top) that belong to edge resizing.
constexpr int resizeMargin = 5;

QMainWindow* requireWindow(QMainWindow* window) {
    if (!window) {
        // Checked inside the base initialiser, so a null window throws before QWidget is built
        // with it as parent.
        throw std::invalid_argument("Parent must be a QCustomWindow object (cannot be null).");
    }
    return window;
}

} // namespace

QTitleBar::QTitleBar(QMainWindow* window)
    : QWidget(requireWindow(window)), window_(window), label_(this), layout_(), minimize_(this),
      maximize_(this), close_(this) {
    setObjectName(QStringLiteral("QTitleBar"));

    // Placeholder until the window's title changes; the connection below copies only later
    // changes, not the current title.
    label_.setText(QStringLiteral("QCustomWindow"));
    label_.setAlignment(Qt::AlignCenter);
    close_.setText(QStringLiteral("X"));
    maximize_.setText(QStringLiteral("+"));
    minimize_.setText(QStringLiteral("-"));
    setToolButtonStyle(&close_);
    setToolButtonStyle(&maximize_);
    setToolButtonStyle(&minimize_);

    // Fixed order: icon at index 0, title, then minimise, maximise and close as the last three,
    // which addQuickAccessButton relies on.
    layout_.addWidget(createIconFrame(L"favicon_16x16.png"), 0);
    layout_.addWidget(&label_, 1);
    layout_.addWidget(&minimize_, 0);
    layout_.addWidget(&maximize_, 0);
    layout_.addWidget(&close_, 0);
    layout_.setSpacing(2);
    layout_.setContentsMargins(1, 1, 7, 4);
    setLayout(&layout_);

    connect(&close_, &QToolButton::clicked, this, [this] { window_->close(); });
    connect(&minimize_, &QToolButton::clicked, this, [this] { window_->showMinimized(); });
    connect(&maximize_, &QToolButton::clicked, this, [this] {
        if (window_->isMaximized()) {
            window_->showNormal();
        } else {
            window_->showMaximized();
        }
    });
    connect(window_, &QWidget::windowTitleChanged, this,
            [this](const QString& title) { label_.setText(title); });

    // Equal minimum and maximum pin the bar at barHeight whatever the layout asks for.
    setMinimumHeight(barHeight);
    setMaximumHeight(barHeight);
}

QTitleBar::~QTitleBar() = default;

void QTitleBar::setToolButtonStyle(QToolButton* button) {
    button->setStyleSheet(windowButtonStyle);
}

QLabel* QTitleBar::createIconFrame(const std::wstring& file_name) {
    // Parented to the bar, which deletes it with itself.
    auto* icon = new QLabel(this);
    icon->setStyleSheet(iconLabelStyle);
    icon->setPixmap(loadPixmap(file_name));
    return icon;
}

void QTitleBar::addQuickAccessButton(QToolButton* button, Align side) {
    if (button->popupMode() == QToolButton::InstantPopup) {
        button->setStyleSheet(instantPopupStyle);
    } else {
        button->setStyleSheet(windowButtonStyle);
    }

    int position = 0;
    if (side == Align::Right) {
        // Just before the minimise button.
        position = layout_.count() - 3;
    } else {
        int leading = 0;
        // Counts only the run of Left entries at the start of quickAccessSides_; after [Left,
        // Right], a new left button goes to position 2, after the icon and the first left button.
        for (Align s : quickAccessSides_) {
            if (s != Align::Left) {
                break;
            }
            ++leading;
        }
        position = 1 + leading;
    }
    layout_.insertWidget(position, button, 0);
    quickAccessSides_.push_back(side);
}

void QTitleBar::paintEvent(QPaintEvent* event) {
    // Lets the style sheet's background and border apply to this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    QWidget::paintEvent(event);
}

void QTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int x = static_cast<int>(std::lround(event->localPos().x()));
        const int y = static_cast<int>(std::lround(event->localPos().y()));
        // Dragging is armed only for presses more than resizeMargin from the left, top and right
        // edges; the bottom is not checked.
        dragArmed_ = x > resizeMargin && y > resizeMargin && x < window_->width() - resizeMargin;
        // Cursor offset from the window's top-left in screen pixels: a press at (300, 210) with
        // the window at (250, 200) gives (50, 10), and a later cursor at (400, 260) moves the
        // window to (350, 250).
        pressOffset_ = QPoint(static_cast<int>(std::lround(event->screenPos().x())) - window_->x(),
                              static_cast<int>(std::lround(event->screenPos().y())) - window_->y());
    }
    QWidget::mousePressEvent(event);
}

void QTitleBar::mouseMoveEvent(QMouseEvent* event) {
    // A maximised window is never dragged, and the move right after a double-click is ignored.
    if (!justDoubleClicked_ && dragArmed_ && (event->buttons() & Qt::LeftButton) &&
        !window_->isMaximized()) {
        const QPoint global(static_cast<int>(std::lround(event->screenPos().x())),
                            static_cast<int>(std::lround(event->screenPos().y())));
        window_->move(global - pressOffset_);
    }
    // Cleared on every move, so only the first move after a double-click is skipped and dragging
    // works again after it.
    justDoubleClicked_ = false;
    QWidget::mouseMoveEvent(event);
}

void QTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left-button double-click toggles; others just go on to the base class.
    if (event->buttons() & Qt::LeftButton) {
        justDoubleClicked_ = true;
        if (window_->isMaximized()) {
            window_->showNormal();
        } else {
            window_->showMaximized();
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace app::QtView
