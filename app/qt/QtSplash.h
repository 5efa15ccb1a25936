#pragma once

// The splash screen shown while the camera library starts: the picture, the version and a
// turning ring of dots.

#include <QSplashScreen>
#include <QTimer>

namespace application {

// The start-up screen: the splash picture with the program version and a turning ring of
// twelve dots, repainted every 16 ms while the camera library starts.
class qt_splash : public QSplashScreen {
public:
    explicit qt_splash(const QPixmap& pixmap);
    ~qt_splash() override;

    // The ring's position: advances by 0.2 per paint and wraps at 12, so the brightest dot
    // moves one step (30 degrees) every 5 paints.
    float spinnerCounter() const { return counter; }

protected:
    void drawContents(QPainter* painter) override;

private:
    float counter = 0.0f;
    QTimer timer;
};

} // namespace application
