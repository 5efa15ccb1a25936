#pragma once

// A widget that paints itself through a callback on a graphics object, such as the histogram's
// picture.

#include <functional>
#include <memory>

#include <QWidget>

namespace zorgx {
class Graphics;
}

namespace app::QtView {

class QtGraphicsContext;

// A widget that paints through a callback on a zorgx::Graphics over its whole area. Without a
// callback only its filled background shows.
class QtPictureBox : public QWidget {
public:
    explicit QtPictureBox(QWidget* parent);
    ~QtPictureBox() override;

    // Called on every paint with a Graphics that lives for that paint.
    std::function<void(zorgx::Graphics*)> paintCallback;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QtGraphicsContext> context_;
};

} // namespace app::QtView
