#pragma once

// Shared helpers of the Qt view tests: the program's language files, event recorders and
// pictures of widgets for review.

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "app_core/event.h"
#include "app_core/localization.h"
#include "helper/folders.h"
#include "resource_folder.h"

namespace app_test {

// The build's language files in the given language for the lifetime of the object.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::wstring& code = L"en-US") {
        helper::setup_directory_paths(build_data_folder(), {});
        Localization::setLanguage(code);
    }
    ~ScopedLanguage() { Localization::setLanguage(L"en-US"); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

// Every firing of an event, with its sender and its arguments.
template <typename... Args>
struct Recorder {
    explicit Recorder(app::Event<Args...>& event) {
        event += [this](app::IViewBase* sender, Args... args) {
            senders.push_back(sender);
            calls.emplace_back(args...);
        };
    }
    std::size_t count() const { return calls.size(); }

    std::vector<app::IViewBase*> senders;
    std::vector<std::tuple<std::decay_t<Args>...>> calls;
};

// Every descendant of the object that is a T, depth first in creation order. Our widgets have no
// meta-object of their own, so Qt's findChildren would take any widget of their Qt base class.
template <typename T>
std::vector<T*> descendants(const QObject& object) {
    std::vector<T*> found;
    for (QObject* child : object.findChildren<QObject*>()) {
        {
            {
                {
                    if (auto* typed = dynamic_cast<T*>(child)) {
                        {
                            {
                                { found.push_back(typed); }
                            }
                        }
                    }
                }
            }
        }
    }
    return found;
}

// Runs the event loop for at least the given time (timers included).
inline void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < milliseconds);
}

// Runs the event loop until the condition holds or the time is up; whether it holds.
template <typename Condition>
bool processEventsUntil(Condition condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        {
            {
                { QApplication::processEvents(QEventLoop::AllEvents, 5); }
            }
        }
    }
    return condition();
}

// Zero-delay timers and posted deletions.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Saves a picture of the widget to <build>/test-output/<name> for review.
inline void saveShot(QWidget& widget, const std::string& name) {
    const auto folder = std::filesystem::path(CALIQO_BUILD_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
}

} // namespace app_test
