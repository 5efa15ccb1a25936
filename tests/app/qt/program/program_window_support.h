#pragma once

// What the whole-program window tests share: the open-device dialog driven as a user does it,
// the ribbon's list buttons, and what a live view shows.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTimer>

#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QtLiveView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtMenuButton.h"
#include "app_core/localization.h"
#include "qt_event_pump.h"

namespace program_test {

// The camera-stack stand-in's simulated cameras, as the device list names them.
inline const std::wstring colour_camera = L"OVX-Z2000C - usb (47110001)";
inline const std::wstring mono_camera = L"OVX-M1300 - gige (47110002)";

// Opens the camera through the open-device dialog (modal: the choice is made from inside its
// loop); true once its live view is there.
inline bool open_camera(app::QtMainView* window, const std::wstring& camera) {
    const std::size_t views = window->liveViewIDs().size();
    QTimer::singleShot(200, window, [camera] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<app::QOpenDeviceView*>(widget);
            if (!dialog || !dialog->isVisible()) {
                continue;
            }
            const auto found =
                dialog->list()->findItems(QString::fromStdWString(camera), Qt::MatchExactly);
            if (!found.isEmpty()) {
                dialog->list()->setCurrentItem(found.front());
            }
            dialog->buttons()->button(QDialogButtonBox::Ok)->click();
        }
    });
    window->onOpenDevice(window, L"");
    return pump_until([&] { return window->liveViewIDs().size() == views + 1; }, 120000);
}

inline app::QtLiveView* live_view(app::QtMainView* window, const std::wstring& device) {
    return window->findChild<app::QtLiveView*>(QString::fromStdWString(L"LiveView_" + device));
}

// What the live view shows inside its border (drawn in the selection colour, blue, around the
// selected view).
inline QImage grab_live_view(app::QtMainView* window, const std::wstring& device) {
    auto* view = live_view(window, device);
    if (!view) {
        return {};
    }
    const QImage all = view->grabFramebuffer();
    constexpr int border = 4;
    return all.copy(border, border, all.width() - 2 * border, all.height() - 2 * border);
}

// A list button of the ribbon by its text key ("Menu/Items/..."), null when it is not shown.
inline app::QtMenuListButton* list_button(app::QtMainView* window, const char* item) {
    return window->findChild<app::QtMenuListButton*>(
        QString::fromStdWString(Localization::getString(item)));
}

// Chooses the entry of a list button as a click in its list does; false when it has none.
inline bool choose(app::QtMenuListButton* button, const QString& entry) {
    if (!button) {
        return false;
    }
    for (QAction* action : button->dropDown()->actions()) {
        if (action->text() == entry) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Pixels that differ by more than a little in any channel.
inline int changed_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24) {
                ++changed;
            }
        }
    }
    return changed;
}

// The pixels of the image for which the test holds.
template <class Test>
int count_pixels(const QImage& image, Test test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

// Pixels of the colour chart's orange patch (red high, green half, blue low).
inline int orange_pixels(const QImage& image) {
    return count_pixels(image, [](QRgb p) {
        return qRed(p) > 150 && qGreen(p) > 60 && qGreen(p) < 130 && qBlue(p) < 50;
    });
}

// Pixels whose channels spread by more than 60: colour, not grey.
inline int coloured_pixels(const QImage& image) {
    return count_pixels(image, [](QRgb p) {
        return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) >
               60;
    });
}

// Pixels that are not the view's background (cleared to exactly this colour): the picture and
// the overlays.
inline int picture_pixels(const QImage& image) {
    return count_pixels(image, [](QRgb p) {
        return std::abs(qRed(p) - 37) > 2 || std::abs(qGreen(p) - 37) > 2 ||
               std::abs(qBlue(p) - 38) > 2;
    });
}

inline std::filesystem::path test_output() {
    const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace program_test
