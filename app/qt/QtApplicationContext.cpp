// The Qt application context: the run (splash while the camera library starts, window settings,
// model, main window, controller, event loop, restart) and the services it offers.

#include "app/qt/QtApplicationContext.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gst/gst.h>
#include <spdlog/spdlog.h>

#include <QApplication>
#include <QIcon>
#include <QMetaObject>
#include <QProcess>
#include <QSurfaceFormat>
#include <QThread>
#include <QWidget>

#include "app/main_model.h"
#include "app/main_view_controller.h"
#include "app/qt/QtGraphics.h"
#include "app/qt/QtGraphicsContext.h"
#include "app/qt/QtProgramFont.h"
#include "app/qt/QtQuitSignals.h"
#include "app/qt/QtSplash.h"
#include "app/session_exit_guard.h"
#include "app/window_settings.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "helper/folders.h"
#include "imagesource/ovix_imagesource.h"
#include "imageutil/image.h"
#include "zorgx/graphics.h"
#include "zorgx/opengl/pixelbuffer.h"

namespace application {

namespace {

constexpr const char* gl_version_variable = "MESA_GL_VERSION_OVERRIDE";
constexpr std::chrono::milliseconds minimum_splash_time{2000};

// Runs one function on its own thread: the camera library's start-up during the splash.
class SplashScreenThread : public QThread {
public:
    std::function<void()> function;

protected:
    void run() override {
        if (function) {
            function();
        }
    }
};

// The style sheet with every "_DATA_PATH_" replaced by the resource folder.
QString style_sheet(const std::string& text, const std::string& data_path) {
    std::string sheet = text;
    const std::string marker = "_DATA_PATH_";
    for (std::size_t at = sheet.find(marker); at != std::string::npos;
         at = sheet.find(marker, at + data_path.size())) {
        sheet.replace(at, marker.size(), data_path);
    }
    return QString::fromUtf8(sheet.data(), static_cast<int>(sheet.size()));
}

// Starts GStreamer and the camera discovery; false when the camera stack is not installed or
// its start failed (the program then offers still images only).
bool start_camera_library(int argc, char** argv) {
    try {
        zor_imagesource::init_camera_lib(argc, argv);
    } catch (const std::exception& e) {
        spdlog::error("The camera library could not be started: {}", e.what());
        return false;
    }
    GstElementFactory* factory = gst_element_factory_find("ovixbin");
    if (!factory) {
        return false;
    }
    gst_object_unref(factory);
    return true;
}

} // namespace

qt_context::qt_context() = default;

qt_context::~qt_context() = default;

void qt_context::init(const std::string& name) {
    application_name = name;
}

void qt_context::run(int argc, char** argv) {
    // OpenGL 3.3 with the compatibility profile: in a core profile the live view's one-channel
    // textures (mono and Bayer frames) would sample as black.
    ::setenv(gl_version_variable, "3.3COMPAT", 1);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!high_dpi_scaling) {
        QApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    }
    QApplication application(argc, argv);

    QApplication::setWindowIcon(QIcon(loadPixmap(L"main_icon.png")));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane Optics"));
    QCoreApplication::setApplicationName(QString::fromStdString(application_name));
    QCoreApplication::setApplicationVersion(get_full_program_version_string());

    const std::filesystem::path resources = helper::get_resource_directory();
    app::QtView::useProgramFont(resources);
    const std::filesystem::path sheet = resources / "dark-theme.txt";
    if (std::filesystem::exists(sheet)) {
        application.setStyleSheet(style_sheet(helper::load_text_file(sheet), resources.string()));
    }

    // Ctrl+C or the end of the session close the program as its close button does; before the
    // window is up they end the start-up instead.
    bool quit_requested = false;
    QuitSignalWatcher quit_signals([&quit_requested](int signal) {
        spdlog::info("Signal {} received: closing the program.", signal);
        quit_requested = true;
        QCoreApplication::exit(0);
    });

    // Splash phase: the camera library starts on its own thread while the splash turns; the
    // thread ends the first event loop once it is done and the splash was up for 2 s.
    auto splash = std::make_unique<qt_splash>(loadPixmap(L"splash.png"));
    splash->show();
    QCoreApplication::processEvents();
    SplashScreenThread splash_thread;
    qt_splash* shown = splash.get();
    splash_thread.function = [shown, argc, argv] {
        const auto started = std::chrono::steady_clock::now();
        const bool cameras = start_camera_library(argc, argv);
        if (!cameras) {
            QMetaObject::invokeMethod(
                shown,
                [shown] {
                    shown->showMessage(
                        QStringLiteral("No camera software found: only image files can be opened."),
                        Qt::AlignHCenter | Qt::AlignBottom, QColor(213, 218, 220));
                },
                Qt::QueuedConnection);
        }
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (elapsed < minimum_splash_time) {
            std::this_thread::sleep_for(minimum_splash_time - elapsed);
        }
        QMetaObject::invokeMethod(
            shown,
            [shown] {
                shown->close();
                QCoreApplication::exit(-1);
            },
            Qt::QueuedConnection);
    };
    splash_thread.start(QThread::InheritPriority);
    QApplication::exec(); // ended by the splash thread; its code means nothing
    splash_thread.wait();
    splash.reset();

    const app::MainWindowSettings settings = app::load_main_window_settings();
    Localization::setLanguage(settings.language);
    model = std::make_shared<app::MainModel>();

    int code = 0;
    if (quit_requested) {
        spdlog::info("The program was asked to end during its start.");
    } else if (main_window_factory) {
        // From here until the session's objects are gone, an exit() from elsewhere stops the
        // cameras before the process ends.
        const app::SessionExitGuard exit_guard;
        const zorgx::Rect& r = settings.rect;
        main_window = main_window_factory(r.left, r.top, r.right - r.left, r.bottom - r.top);
        controller.reset();
        controller = std::make_unique<app::MainViewController>(main_window.view, model);
        if (main_window.widget) {
            main_window.widget->show();
        }
        code = QApplication::exec();
        // A loop ended without closing the window (closeApplication) still closes it, so the
        // settings are saved and every device is closed before a restart or the end.
        if (main_window.widget && main_window.widget->isVisible()) {
            // Ended by a signal: no one may be there to answer a box.
            if (quit_requested && controller) {
                controller->unattended_close = true;
            }
            main_window.widget->close();
        }
        // The window's widgets are deleted while the Qt application still exists; everything
        // that may still call on the window (the controller, the image-save worker's failure
        // reports) goes first.
        end_session();
    } else {
        spdlog::error("This build has no main window.");
    }

    spdlog::info("Application ended with retuncode {}", code);
    if (code == -1) {
        restartApplication(argc, argv);
    }
    ::unsetenv(gl_version_variable);
    // Pixmaps belong to the Qt application, which ends with this function.
    pixmaps.clear();
}

void qt_context::exit() {
    end_session();
}

void qt_context::end_session() {
    std::unique_ptr<app::MainViewController> ending = std::move(controller);
    // Images still queued are written while the controller can still hear of a failure; then
    // the controller goes, and the model with its save worker is released before main returns.
    if (model) {
        model->image_saver.stop();
    }
    ending.reset();
    model.reset();
    main_window = {};
}

std::pair<float, float> qt_context::DPI() {
    return {dpi_x, dpi_y};
}

bool qt_context::highDpiScalingEnabled() {
    return high_dpi_scaling;
}

std::shared_ptr<zorgx::IImageBuffer> qt_context::create_pixel_buffer(int width, int height,
                                                                     int bytes_per_line,
                                                                     zorgx::PixelFormat format) {
    return std::make_shared<zorgx::OpenGL::Pixelbuffer>(
        static_cast<unsigned>(width), static_cast<unsigned>(height),
        static_cast<unsigned>(bytes_per_line), format, 0u);
}

std::shared_ptr<zorgx::Graphics>
qt_context::graphicsFromImageDesc(zor_imagesource::image_descriptor& image, bool blue_first) {
    const zorgx::PixelFormat format = ImageUtil::image_type_to_pixel_format(image.type);
    // A painter per drawing object, so that saved images and recorded frames can be drawn on
    // several threads at once.
    auto context = std::make_shared<app::QtView::QtGraphicsContext>(
        const_cast<std::uint8_t*>(image.data), image.width, image.height, image.pitch, format,
        blue_first);
    auto driver = std::make_shared<app::QtView::QtGraphicsDriver>(
        context->painter(),
        QRect(0, 0, static_cast<int>(image.width), static_cast<int>(image.height)));
    return std::make_shared<zorgx::Graphics>(driver, context);
}

void qt_context::closeApplication(int exit_code) {
    QCoreApplication::exit(exit_code);
}

void qt_context::restartApplication(int, char**) {
    const QString program = QCoreApplication::applicationFilePath();
    spdlog::info("Restart application: {}", program.toStdString());
    // Detached: the new process lives on by itself and leaves no child behind.
    QProcess::startDetached(program, {});
}

QWidget* qt_context::dialogParent() const {
    return main_window.widget;
}

} // namespace application
