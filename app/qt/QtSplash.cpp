// The splash screen's paint: the version text and the turning ring of dots.

#include "app/qt/QtSplash.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "app_core/application_paths.h"

namespace application {

qt_splash::qt_splash(const QPixmap& pixmap) : QSplashScreen(pixmap) {
    QObject::connect(&timer, &QTimer::timeout, this, [this] { repaint(); });
    timer.start(16);
}

qt_splash::~qt_splash() {
    timer.stop();
}

void qt_splash::drawContents(QPainter* painter) {
    // Positions are pixels of the splash picture: the text centred on x = 320 above y = 310,
    // the ring centred on (320, 180).
    const QString text = QStringLiteral("Version: ") + get_program_version_string();
    const QFont font(QStringLiteral("SimHei"), 12);
    painter->setFont(font);
    painter->setPen(QColor(213, 218, 220, 255));
    const QFontMetrics metrics(font);
    painter->drawText(QPoint(320 - metrics.horizontalAdvance(text) / 2, 310 - metrics.height()),
                      text);

    counter += 0.2f;
    int index = 0;
    if (counter >= 12.0f) {
        counter = 0.0f;
    } else {
        index = static_cast<int>(counter);
    }

    painter->setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 12; ++i) {
        const double angle = index * 30 * 0.017453292;
        const int grey = 100 + static_cast<int>((1.0 - i / 12.0) * 155.0);
        const QColor colour(grey, grey, grey, 255);
        painter->setBrush(colour);
        painter->setPen(colour);
        const int x = static_cast<int>(320.0 + 32.0 * std::cos(angle));
        const int y = static_cast<int>(180.0 + 32.0 * std::sin(angle));
        painter->drawEllipse(QRect(QPoint(x, y), QPoint(x + 7, y + 7)));
        index = index == 0 ? 11 : index - 1;
    }
    QSplashScreen::drawContents(painter);
}

} // namespace application
