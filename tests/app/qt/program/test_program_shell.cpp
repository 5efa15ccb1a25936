// The program's shell under a private X server, driven through its buttons and dialogs: a
// restart asked for by "New Script" keeps the open camera, the sequence timer asks before it
// replaces images saved to the sequence and shows what it does, and the file dialogs open in
// an existing folder with no file name taken from it.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "app/qt/QOpenDeviceView.h"
#include "app/qt/QtMainView.h"
#include "app/qt/QtSequenceTimerView.h"
#include "app/qt/QtSimpleRows.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "log_capture.h"
#include "program_process.h"
#include "program_run.h"
#include "qt_event_pump.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using program_test::camera;

// Answers the program's modal dialogs as they come up, in order: an answer is offered the
// active modal dialog and returns true once it has dealt with it. A dialog that no answer takes
// within ten seconds is a failure and is closed, so that the test goes on.
class ModalAnswers {
public:
    using Answer = std::function<bool(QWidget*)>;
    ModalAnswers() { schedule(); }
    void add(Answer answer) {
        if (answers_.empty()) {
            waiting_.start();
        }
        answers_.push_back(std::move(answer));
    }
    bool done() const { return answers_.empty(); }

private:
    // A new timer each time: Qt does not fire a timer again while its slot runs, and answering
    // a dialog may run a nested loop in which the next dialog waits for its answer.
    void schedule() {
        QTimer::singleShot(50, &context_, [this] {
            schedule();
            step();
        });
    }

    void step() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (answers_.empty() || !dialog || !dialog->isVisible()) {
            return;
        }
        // Taken off before it runs: answering may open the next dialog in a nested loop, which
        // the next answer is for.
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer(dialog)) {
            waiting_.start();
            return;
        }
        answers_.push_front(std::move(answer));
        if (waiting_.elapsed() > 10000) {
            ADD_FAILURE() << "unexpected dialog: " << dialog->windowTitle().toStdString();
            if (auto* modal = qobject_cast<QDialog*>(dialog)) {
                modal->reject();
            }
            waiting_.start();
        }
    }

    QObject context_; // ends the timers with the answers
    QElapsedTimer waiting_;
    std::deque<Answer> answers_;
};

// Screenshots for review go to the build's test output.
QString picture_path(const char* name) {
    const fs::path output = fs::path(CALIQO_BUILD_DIR) / "test-output";
    fs::create_directories(output);
    return QString::fromStdString((output / name).string());
}

void keep_picture(QWidget* widget, const char* name) {
    widget->grab().save(picture_path(name));
}

void keep_dialog(QWidget* dialog, const char* name) {
    if (name) {
        keep_picture(dialog, name);
    }
}

// Presses a button of a message box and keeps its text (and a picture of it).
ModalAnswers::Answer press(QMessageBox::StandardButton button, QString* text = nullptr,
                           const char* picture = nullptr) {
    return [button, text, picture](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            return false;
        }
        if (text) {
            *text = box->text();
        }
        keep_dialog(box, picture);
        box->button(button)->click();
        return true;
    };
}

// Types the text into an input dialog and accepts it.
ModalAnswers::Answer type(const QString& text) {
    return [text](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (!input) {
            return false;
        }
        input->setTextValue(text);
        input->accept();
        return true;
    };
}

// What a file dialog showed when it opened.
struct FileDialogSeen {
    QString folder;
    QString name = QStringLiteral("<not seen>");
};

// Notes the folder and the file name field of a file dialog, then cancels it.
ModalAnswers::Answer look_and_cancel(FileDialogSeen& seen, const char* picture = nullptr) {
    return [&seen, picture](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            return false;
        }
        seen.folder = files->directory().absolutePath();
        const auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen.name = name ? name->text() : QStringLiteral("<no field>");
        keep_dialog(files, picture);
        files->reject();
        return true;
    };
}

// Chooses the entry in the open-device dialog and confirms it.
ModalAnswers::Answer choose(const std::wstring& entry) {
    return [entry](QWidget* dialog) {
        auto* devices = dynamic_cast<app::QOpenDeviceView*>(dialog);
        if (!devices) {
            return false;
        }
        const auto found =
            devices->list()->findItems(QString::fromStdWString(entry), Qt::MatchExactly);
        if (!found.isEmpty()) {
            devices->list()->setCurrentItem(found.front());
        }
        devices->buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    };
}

// The ribbon or quick-access button with this text (its object name).
QToolButton* ribbon_button(QWidget* window, const std::wstring& text) {
    return window->findChild<QToolButton*>(QString::fromStdWString(text));
}

QToolButton* ribbon_button(QWidget* window, const char* key) {
    return ribbon_button(window, Localization::getString(key));
}

QPushButton* push_button(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

std::vector<std::string> restored_devices() {
    const auto configuration = nlohmann::json::parse(
        helper::load_text_file(application::data_path() / "configuration.json"));
    std::vector<std::string> names;
    for (const auto& device : configuration.at("application-settings").at("devices")) {
        names.push_back(device.at("name"));
    }
    return names;
}

// One run of the program in which `act` drives the window once the restore has opened the
// camera (false in `opened` when the camera did not come up); the window is closed afterwards
// unless `act` ended the program itself.
std::shared_ptr<RecordingContext> run_with_camera(const std::function<void(app::QtMainView*)>& act,
                                                  bool& opened, bool close = true) {
    auto context = std::make_shared<RecordingContext>();
    context->init(application::name());
    application::set_context(context);
    opened = false;
    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            opened = pump_until([&] { return window->liveViewIDs().size() == 1; }, 120000);
            if (opened) {
                act(window);
            }
            if (close) {
                window->close();
            }
        });
        return application::MainWindow{std::shared_ptr<app::IMainView>(window), window};
    };
    run_program(context);
    return context;
}

class ProgramShell : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::setLanguage(L"en-US");
        save_program_configuration(camera, 1.0, home.path() / ".local" / "share");
        // The program makes its scripts folder once per process, in the data folder of its
        // first run: in this executable that may be an earlier test's, long removed.
        fs::create_directories(application::data_path() / "scripts");
    }
    void TearDown() override { Localization::reset(); }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().string()};
};

} // namespace

TEST_F(ProgramShell, ARestartForANewScriptKeepsTheOpenCamera) {
    bool opened = false;
    bool asked = false;
    QString restart_question;
    LogCapture log;
    const auto context = run_with_camera(
        [&](app::QtMainView* window) {
            ribbon_button(window, "Menu/Items/Overlay")->click();
            QPushButton* new_script = nullptr;
            pump_until([&] { return (new_script = push_button(window, "New Script")) != nullptr; },
                       60000);
            ASSERT_NE(new_script, nullptr);
            ModalAnswers answers;
            answers.add(type(QStringLiteral("tick")));
            answers.add(press(QMessageBox::Yes, &restart_question));
            new_script->click(); // returns once the dialogs are answered
            asked = answers.done();
        },
        opened, false);
    ASSERT_TRUE(opened) << log.text();
    EXPECT_TRUE(asked);
    EXPECT_EQ(restart_question.toStdString(), "Application needs to be restarted. Continue?");
    EXPECT_EQ(context->restarts, 1);
    EXPECT_TRUE(log.contains("Application ended with retuncode -1")) << log.text();
    EXPECT_TRUE(fs::exists(application::data_path() / "scripts" / "tick.lua"));
    EXPECT_EQ(restored_devices(), std::vector<std::string>{camera});

    // The program started again opens the camera again.
    bool reopened = false;
    run_with_camera([](app::QtMainView*) {}, reopened);
    EXPECT_TRUE(reopened);
}

TEST_F(ProgramShell, TheSequenceTimerAsksBeforeItReplacesSavedImagesAndShowsWhatItDoes) {
    const fs::path series = home.path() / "series";
    fs::create_directories(series);
    // The camera's sequence settings: PNG files in "series", no pause, five images a run.
    const nlohmann::json settings{
        {"paramaters",
         {{"targetDirectory", {{"type", "STRING"}, {"value", series.string()}}},
          {"imageFiletype", {{"type", "STRING"}, {"value", "PNG"}}},
          {"intervallSeconds", {{"type", "INT"}, {"min", 0}, {"max", 59}, {"value", 0}}},
          {"endAfterFramesEnabled", {{"type", "BOOL"}, {"value", true}}},
          {"endFrames", {{"type", "INT"}, {"min", 0}, {"max", 9999999}, {"value", 5}}}}}};
    helper::save_text_file(application::data_path() / (camera + "_sequence.json"),
                           settings.dump(4));

    bool opened = false;
    QString before_next, before_end, after_next, after_end, question;
    bool first_kept = false;
    bool ran = false;
    const auto run = run_with_camera(
        [&](app::QtMainView* window) {
            // Two images saved by hand: Image_0.png and Image_1.png.
            for (const char* name : {"Image_0.png", "Image_1.png"}) {
                ribbon_button(window, "Menu/Items/SaveToSequence")->click();
                ASSERT_TRUE(pump_until([&] { return fs::exists(series / name); }, 300000)) << name;
            }
            pump(500); // the second file is written whole
            const auto saved = fs::last_write_time(series / "Image_0.png");

            ribbon_button(window, "Menu/Items/SequenceTimer")->click();
            app::QtView::QtSequenceTimerView* timer = nullptr;
            pump_until(
                [&] {
                    // The dock class has no meta object of its own: a dynamic cast finds it.
                    for (auto* dock : window->findChildren<QDockWidget*>()) {
                        if (auto* found = dynamic_cast<app::QtView::QtSequenceTimerView*>(dock)) {
                            timer = found;
                        }
                    }
                    return timer && timer->isVisible();
                },
                10000);
            ASSERT_NE(timer, nullptr);
            pump(200);
            before_next = timer->nextFileRow()->QLineEdit::text();
            before_end = timer->endOfSequenceRow()->QLineEdit::text();
            keep_picture(timer, "sequence_timer_before_run.png");

            // No: nothing starts and nothing is replaced.
            {
                ModalAnswers answers;
                answers.add(press(QMessageBox::No, &question));
                timer->startButton()->click();
                pump_until([&] { return answers.done(); }, 60000);
            }
            pump(1000);
            first_kept = fs::last_write_time(series / "Image_0.png") == saved;

            // Yes: a run of five images; after its end the dock shows the next run.
            {
                ModalAnswers answers;
                answers.add(press(QMessageBox::Yes));
                timer->startButton()->click();
                pump_until([&] { return answers.done(); }, 60000);
            }
            ran = pump_until(
                [&] {
                    return fs::last_write_time(series / "Image_0.png") != saved &&
                           fs::exists(series / "Image_4.png") && timer->startButton()->isEnabled();
                },
                1200000);
            pump(500);
            after_next = timer->nextFileRow()->QLineEdit::text();
            after_end = timer->endOfSequenceRow()->QLineEdit::text();
            keep_picture(timer, "sequence_timer_after_run.png");
        },
        opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(before_next.toStdString(), "Image_0.png");
    EXPECT_EQ(before_end.toStdString(), "After 5 more frames.");
    EXPECT_EQ(question.toStdString(), "There are files in the directory " + series.string() +
                                          "\\, e.g. Image_0.png, that may be overwritten while "
                                          "saving the image sequence. Continue?");
    EXPECT_TRUE(first_kept) << "No replaced nothing";
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fs::exists(series / "Image_5.png"));
    EXPECT_EQ(after_next.toStdString(), "Image_0.png");
    EXPECT_EQ(after_end.toStdString(), "After 5 more frames.");
}

TEST_F(ProgramShell, FileDialogsOpenInAnExistingFolderWithNoFileNameTakenFromIt) {
    // The remembered image folder ~/.local/share does not exist in this home.
    ASSERT_FALSE(fs::exists(home.path() / ".local"));
    const QString home_folder = QString::fromStdString(home.path().string());
    bool opened = false;
    FileDialogSeen snap, objects, import;
    run_with_camera(
        [&](app::QtMainView* window) {
            ModalAnswers answers;
            answers.add(look_and_cancel(snap, "snap_dialog.png"));
            ribbon_button(window, "Menu/Items/SaveImage")->click();
            pump_until([&] { return answers.done(); }, 60000);

            answers.add(look_and_cancel(objects, "objects_dialog.png"));
            ribbon_button(window, "Measure/Load")->click();
            pump_until([&] { return answers.done(); }, 60000);

            // The image import of the open-device dialog; cancelling it fails the open.
            answers.add(choose(Localization::getString("Messages/ImportImage")));
            answers.add(look_and_cancel(import));
            answers.add(press(QMessageBox::Ok));
            window->onOpenDevice(window, L"");
            pump_until([&] { return answers.done(); }, 60000);
        },
        opened);
    ASSERT_TRUE(opened);
    for (const FileDialogSeen* seen : {&snap, &objects, &import}) {
        EXPECT_EQ(seen->folder.toStdString(), home_folder.toStdString());
        EXPECT_EQ(seen->name.toStdString(), "") << "a file name taken from the folder";
    }
}

TEST_F(ProgramShell, HelpOnADesktopWithoutAnOpenerTellsTheUserWhichFile) {
    bool opened = false;
    QString message;
    run_with_camera(
        [&](app::QtMainView* window) {
            // No program to open files with, and no desktop session to guess one from.
            TempFolder programs;
            ScopedEnv path{"PATH", programs.path().string()};
            ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
            ModalAnswers answers;
            answers.add(press(QMessageBox::Ok, &message, "help_not_opened.png"));
            ribbon_button(window, std::wstring(L"Help"))->click();
            pump_until([&] { return answers.done(); }, 60000);
        },
        opened);
    ASSERT_TRUE(opened);
    const auto help = application::get_main_executable_path() / "doc" / "Caliqo_3.0_Help.html";
    EXPECT_TRUE(message.contains(QString::fromStdString(help.string()))) << message.toStdString();
}
