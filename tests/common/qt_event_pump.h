#pragma once

// Runs Qt's event loop from inside a test: until a condition holds (false when the time is up),
// or for a while.

#include <QApplication>
#include <QElapsedTimer>

template <class Condition>
bool pump_until(Condition condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void pump(int milliseconds) {
    pump_until([] { return false; }, milliseconds);
}
