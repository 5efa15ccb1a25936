#pragma once

// The title bar of the frameless main window: icon, quick-access buttons, title and the window
// buttons; dragging it moves the window.

#include <string>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QPoint>
#include <QToolButton>
#include <QWidget>

class QMainWindow;

namespace app::QtView {

// The title bar of the frameless main window, 35 pixels high: the application icon, the
// quick-access buttons at the left, the window title, the quick-access buttons at the right and
// the minimise, maximise/restore and close buttons. Dragging it moves the window (except within
// the outer 5 pixels, which belong to the window's edge resizing); a double-click toggles
// between maximised and normal.
class QTitleBar : public QWidget {
public:
    enum class Align : int { Left = 0, Right = 1 };

    static constexpr int barHeight = 35;

    // Throws std::invalid_argument for a null window.
    explicit QTitleBar(QMainWindow* window);
    ~QTitleBar() override;

    // The look of the window buttons.
    static void setToolButtonStyle(QToolButton* button);
    // A label showing the picture of that name from the resource folder, unscaled.
    QLabel* createIconFrame(const std::wstring& file_name);
    // Places the button in the quick-access area of that side; the bar becomes its parent.
    void addQuickAccessButton(QToolButton* button, Align side);

    QLabel* titleLabel() { return &label_; }
    QHBoxLayout* barLayout() { return &layout_; }
    QToolButton* minimizeButton() { return &minimize_; }
    QToolButton* maximizeButton() { return &maximize_; }
    QToolButton* closeButton() { return &close_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool dragArmed_ = false;
    bool justDoubleClicked_ = false;
    std::vector<Align> quickAccessSides_;
    QMainWindow* window_;
    QPoint pressOffset_;
    QLabel label_;
    QHBoxLayout layout_;
    QToolButton minimize_;
    QToolButton maximize_;
    QToolButton close_;
};

} // namespace app::QtView
