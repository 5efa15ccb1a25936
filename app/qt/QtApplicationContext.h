#pragma once

// The application context over Qt: the program's run from the splash to the exit, and the
// services that need Qt (dialogs, pixel buffers, drawing into memory, pictures).

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QPixmap>
#include <QString>

#include "app/qt/QtPixmaps.h"
#include "app_core/application_context.h"

class QWidget;

namespace app {
class IMainView;
class MainModel;
class MainViewController;
} // namespace app

namespace application {

// The main window as the context needs it: the interface the controller drives and the widget
// the context shows and parents its dialogs to. The window lives as long as the view pointer
// (its deleter decides); the widget pointer only borrows it.
struct MainWindow {
    std::shared_ptr<app::IMainView> view;
    QWidget* widget = nullptr;
};

// Makes the main window at (x, y) with that size; installed by the program's entry.
using MainWindowFactory = std::function<MainWindow(int x, int y, int width, int height)>;

// The application context over Qt: runs the whole Qt application (splash phase with the start
// of the camera library, window settings and language, model, main window, controller, event
// loop, restart on exit code -1) and offers the services that need Qt: pixel buffers of the
// OpenGL back end, drawing into images in memory, the file, folder and text dialogs, opening a
// file with the desktop's default program, and the resource pixmaps.
//
// Everything runs on the GUI thread, except graphicsFromImageDesc (any thread).
class qt_context : public IApplicationContext, public IQtPixmapSource {
public:
    qt_context();
    ~qt_context() override;

    void init(const std::string& application_name) override;
    void run(int argc, char** argv) override;
    // Deletes the controller, then releases the model (writing every image still queued) and
    // the window; a second call does nothing. A run with a window has done this already.
    void exit() override;
    std::pair<float, float> DPI() override;
    bool highDpiScalingEnabled() override;
    std::shared_ptr<zorgx::IImageBuffer> create_pixel_buffer(int width, int height,
                                                             int bytes_per_line,
                                                             zorgx::PixelFormat format) override;
    std::shared_ptr<zorgx::Graphics> graphicsFromImageDesc(zor_imagesource::image_descriptor& image,
                                                           bool blue_first) override;
    bool loadFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                        FileFilters filters, std::wstring& path, std::wstring& folder) override;
    bool saveFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                        FileFilters filters, std::wstring& path, std::wstring& folder) override;
    bool filename_dialog(const std::wstring& caption, std::wstring& path,
                         std::wstring& folder) override;
    bool folderDialog(const std::wstring& start_folder, std::wstring& folder) override;
    bool showInputDialog(std::wstring title, std::wstring label, std::wstring& text) override;
    bool openFile(const std::wstring& path) override;
    void closeApplication(int exit_code) override;
    void restartApplication(int argc, char** argv) override;

    // A pixmap of the resource folder by file name, loaded once and cached while the Qt
    // application runs (a missing file gives a null pixmap, which is cached too). GUI thread
    // only.
    QPixmap loadPixmap(const std::wstring& file_name) override;

    // How the main window is made; without one the program ends after the splash phase.
    MainWindowFactory main_window_factory;

    // The parts the run made; for tests.
    std::shared_ptr<app::MainModel> mainModel() const { return model; }
    app::MainViewController* controllerInstance() const { return controller.get(); }

private:
    // The main window's widget, the parent of the file dialogs; null without a window.
    QWidget* dialogParent() const;
    // What exit() does; run() does it too, before the Qt application ends.
    void end_session();

    std::map<std::wstring, QPixmap> pixmaps;
    std::shared_ptr<app::MainModel> model;
    MainWindow main_window;
    std::unique_ptr<app::MainViewController> controller;
    std::string application_name;
    float dpi_x = 96.0f;
    float dpi_y = 96.0f;
    bool high_dpi_scaling = true;
};

// The filter text of the file dialogs for (description, extension) pairs: a combined entry
// first when there are two or more pairs, then one entry per pair, separated by ";; ". The
// selected filter is the first pair's own entry (empty without pairs).
struct DialogFilters {
    QString filter;
    QString selected;
    std::map<QString, std::wstring> extensions; // entry text to extension
};
DialogFilters make_dialog_filters(const std::wstring& combined_label, const FileFilters& filters);

// The image-save dialog's result: the name with its extension replaced by the one of the
// selected filter (".png", ".jpg", else ".bmp").
std::wstring image_file_with_filter_extension(const std::wstring& name,
                                              const QString& selected_filter);

} // namespace application
