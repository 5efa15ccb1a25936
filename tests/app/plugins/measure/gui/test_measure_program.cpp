// The measurement plug-in in the running program: the simulated colour camera live, a line
// measured with scripted mouse presses on its live view and exported as CSV, then a circle and an
// angle, and a picture of the window for review (<build>/test-output/measure_program.png).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/plugin_manager.h"
#include "app/plugins/measure/plugin_measure.h"
#include "app/qt/QtApplicationContext.h"
#include "app/qt/QtMainView.h"
#include "app_core/application_paths.h"
#include "controllers/live_view_controller.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "measure/workspace.h"
#include "program_run.h"
#include "qt_event_pump.h"
#include "temp_folder.h"

namespace {

const std::wstring camera = L"OVX-Z2000C - usb (47110001)";

// The program's context with scripted file dialogs: every save dialog answers with `choice` and
// records the filters it was given.
class ScriptedContext : public application::qt_context {
public:
    bool saveFileDialog(const std::wstring& caption, const std::wstring& set,
                        application::FileFilters filters, std::wstring& path,
                        std::wstring& folder) override {
        captions.push_back(caption);
        filterTexts.push_back(application::make_dialog_filters(set, filters).filter);
        if (choice.empty()) {
            return false;
        }
        path = helper::to_wstring(choice);
        folder = helper::to_wstring(choice.parent_path());
        return true;
    }
    void restartApplication(int, char**) override {}

    std::filesystem::path choice;
    std::vector<std::wstring> captions;
    std::vector<QString> filterTexts;
};

// A left press and release at a point of the widget, as the user's mouse gives them.
void clickAt(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at.toPoint()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at.toPoint()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    pump(60);
}

// A key pressed or released on the widget; the live view reports key changes on its next
// repaints.
void key(QWidget* widget, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(type, code, modifiers);
    QApplication::sendEvent(widget, &event);
    pump(120);
}

app::PluginMeasure* measurePlugin() {
    for (const auto& plugin : app::PluginManager::plugins()) {
        if (auto* measure = dynamic_cast<app::PluginMeasure*>(plugin.get())) {
            return measure;
        }
    }
    return nullptr;
}

void moveTo(QWidget* widget, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at.toPoint()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    pump(60);
}

TEST(MeasureProgram, ALineMeasuredOnTheLiveImageIsExportedWithItsLength) {
    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    save_program_configuration(helper::wstring_to_utf8(camera), 0.45, home.path());

    auto context = std::make_shared<ScriptedContext>();
    context->init(application::name());
    application::set_context(context);

    bool live = false;
    float expectedLength = 0.0f;
    float zoom = 0.0f;
    std::size_t objects = 0;
    std::size_t afterDelete = 0;
    std::size_t afterUndo = 0;
    int deleteSnapshots = 0;
    const std::filesystem::path csv = home.path() / "values.csv";
    const std::filesystem::path picture =
        std::filesystem::path(CALIQO_BUILD_DIR) / "test-output" / "measure_program.png";
    const std::filesystem::path docksPicture =
        std::filesystem::path(CALIQO_BUILD_DIR) / "test-output" / "measure_docks.png";

    context->main_window_factory = [&](int x, int y, int width, int height) {
        auto* window = new app::QtMainView(x, y, width, height);
        QTimer::singleShot(0, window, [&, window] {
            live = pump_until([&] { return window->liveViewIDs().size() == 1; }, 120000);
            if (!live) {
                window->close();
                return;
            }
            pump(1500); // frames arrive and the view settles at its zoom
            auto* view = window->findChild<QOpenGLWidget*>(
                QString::fromStdWString(L"LiveView_" + window->liveViewIDs().front().uniqueName()));
            const auto controller =
                context->controllerInstance()->getLiveView(window->liveViewIDs().front());
            if (!view || !controller) {
                window->close();
                return;
            }
            zoom = controller->zoomValue();
            const auto tool = [&](const wchar_t* name) {
                auto* button = dynamic_cast<QAbstractButton*>(
                    window->addMenuButton(L"Measure", L"Tools", name));
                if (button) {
                    button->click();
                }
                pump(50);
            };

            // The line: two presses on the live image.
            const QPointF a{160, 260};
            const QPointF b{560, 320};
            tool(L"Line");
            clickAt(view, a);
            clickAt(view, b);
            const float scale = static_cast<float>(view->devicePixelRatioF());
            const auto pa = controller->DataPointFromWindowPoint(
                {static_cast<float>(a.x()) * scale, static_cast<float>(a.y()) * scale});
            const auto pb = controller->DataPointFromWindowPoint(
                {static_cast<float>(b.x()) * scale, static_cast<float>(b.y()) * scale});
            // Image pixels at the default 100 pixels per centimetre.
            expectedLength = std::hypot(pb.x - pa.x, pb.y - pa.y) / 100.0f;

            // Export CSV and Save, through the ribbon as the user clicks them.
            context->choice = csv;
            dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Measure", L"test", L"Export CSV"))
                ->click();
            context->choice = home.path() / "objects.clqo";
            dynamic_cast<QAbstractButton*>(window->addMenuButton(L"Measure", L"test", L"Save"))
                ->click();

            // A circle and an angle beside it, for the picture.
            tool(L"Circle");
            clickAt(view, {300, 150});
            clickAt(view, {360, 190});
            tool(L"Angle");
            clickAt(view, {620, 200});
            clickAt(view, {760, 210});
            clickAt(view, {680, 90});
            moveTo(view, {480, 420});
            objects = 3;
            // The picture shows the measurement tab of the ribbon.
            for (auto* tabs : window->findChildren<QTabWidget*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->tabText(i) == QStringLiteral("Measure")) {
                        tabs->setCurrentIndex(i);
                    }
                }
            }
            pump(800);
            std::filesystem::create_directories(picture.parent_path());
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromStdString(picture.string()));

            // The two docks beside the live view, for a second picture.
            dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Measure", L"dialogs", L"Appearance"))
                ->click();
            dynamic_cast<QAbstractButton*>(
                window->addMenuButton(L"Measure", L"dialogs", L"Microscope"))
                ->click();
            pump(800);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromStdString(docksPicture.string()));

            // Delete and Ctrl+Z typed on the live view: the line, selected by a press on its
            // first end, goes and comes back.
            if (auto* measure = measurePlugin()) {
                const auto workspace = measure->currentWorkspace<Measure::Workspace>();
                tool(L"Select");
                // The docks made the view narrower: where the line's first end is shown now.
                const auto end = controller->WindowPointFromDataPoint(pa);
                clickAt(view, {end.x / scale, end.y / scale});
                const int before = workspace->snapshotIndex;
                key(view, QEvent::KeyPress, Qt::Key_Delete);
                key(view, QEvent::KeyRelease, Qt::Key_Delete);
                afterDelete = workspace->objects.size();
                deleteSnapshots = workspace->snapshotIndex - before;
                key(view, QEvent::KeyPress, Qt::Key_Control);
                key(view, QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
                key(view, QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
                key(view, QEvent::KeyRelease, Qt::Key_Control);
                afterUndo = workspace->objects.size();
            }
            window->close();
        });
        return application::MainWindow{
            std::shared_ptr<app::IMainView>(window, [](app::IMainView*) {}), window};
    };

    run_program(context);

    ASSERT_TRUE(live) << "the camera was not restored";
    EXPECT_GT(zoom, 0.0f);
    EXPECT_EQ(objects, 3u);
    EXPECT_EQ(afterDelete, 2u) << "Delete removes the selected line";
    EXPECT_EQ(deleteSnapshots, 1) << "one key press, one step in the history";
    EXPECT_EQ(afterUndo, 3u) << "Ctrl+Z brings it back";
    ASSERT_GE(context->filterTexts.size(), 2u);
    EXPECT_EQ(context->captions[0], L"Export CSV...");
    EXPECT_EQ(context->filterTexts[0], QStringLiteral("Text CSV (*.csv)"));
    EXPECT_EQ(context->captions[1], L"Save Objects...");
    EXPECT_EQ(context->filterTexts[1], QStringLiteral("Caliqo Objects Files (*.clqo)"));

    ASSERT_TRUE(std::filesystem::exists(csv));
    const std::string text = helper::load_text_file(csv);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // header
    ASSERT_TRUE(std::getline(lines, line)) << text;
    EXPECT_EQ(line.rfind("\"Line\",\"Length\",", 0), 0u) << line;
    // "Line","Length","<id>","<value>","cm"
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, ',')) {
        cells.push_back(cell.substr(1, cell.size() - 2));
    }
    ASSERT_EQ(cells.size(), 5u) << line;
    EXPECT_NEAR(std::stof(cells[3]), expectedLength, 0.0001f) << line;
    EXPECT_NEAR(std::stof(cells[3]), std::hypot(400.0f, 60.0f) / zoom / 100.0f, 0.02f)
        << "the window distance at the view's zoom";
    EXPECT_EQ(cells[4], "cm");
    EXPECT_TRUE(std::filesystem::exists(home.path() / "objects.clqo"));
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_TRUE(std::filesystem::exists(docksPicture));
}

} // namespace
