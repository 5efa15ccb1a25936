#pragma once

// IApplicationContext, the windowing side of the process as the program reaches it, and the
// process-wide context with which the program runs and ends.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/image_buffer.h"
#include "base/pixel_format.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/graphics.h"

namespace application {

// Filter pairs of the file dialogs: description ("BMP") and extension with its dot (".bmp").
using FileFilters = std::vector<std::pair<std::wstring, std::wstring>>;

// What the program reaches of the windowing side of the process: running the Qt application,
// pixel buffers for the live view, drawing over images in memory, dialogs, and ending or
// restarting the program. The Qt application context implements it.
class IApplicationContext {
public:
    virtual ~IApplicationContext() = default;

    virtual void init(const std::string& application_name) = 0;
    virtual void run(int argc, char** argv) = 0;
    virtual void exit() = 0;
    // Horizontal and vertical dots per inch.
    virtual std::pair<float, float> DPI() = 0;
    virtual bool highDpiScalingEnabled() = 0;
    virtual std::shared_ptr<zorgx::IImageBuffer>
    create_pixel_buffer(int width, int height, int bytes_per_line, zorgx::PixelFormat format) = 0;
    // A Graphics that draws straight into the image's pixels; 32-bit pixels are blue, green,
    // red, alpha when blue_first is true, else red, green, blue, alpha. Callable on any thread:
    // every Graphics it makes paints with its own painter, so overlays can be burned into
    // images on several threads at once. Painting ends when the Graphics is released. Throws
    // std::runtime_error "Unknown image_type." for a type outside 1 to 14.
    virtual std::shared_ptr<zorgx::Graphics>
    graphicsFromImageDesc(zor_imagesource::image_descriptor& image, bool blue_first) = 0;
    virtual bool loadFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                                FileFilters filters, std::wstring& path, std::wstring& folder) = 0;
    virtual bool saveFileDialog(const std::wstring& caption, const std::wstring& combined_label,
                                FileFilters filters, std::wstring& path, std::wstring& folder) = 0;
    // The image-save dialog; the chosen name ends in ".bmp", ".png" or ".jpg".
    virtual bool filename_dialog(const std::wstring& caption, std::wstring& path,
                                 std::wstring& folder) = 0;
    virtual bool folderDialog(const std::wstring& start_folder, std::wstring& folder) = 0;
    virtual bool showInputDialog(std::wstring title, std::wstring label, std::wstring& text) = 0;
    // Hands a local file to the desktop's default program for its type; false when the file
    // does not exist or the desktop has no program to open it.
    virtual bool openFile(const std::wstring& path) = 0;
    virtual void closeApplication(int exit_code) = 0;
    virtual void restartApplication(int argc, char** argv) = 0;
};

// The process-wide application context; empty until one was installed. The program's start-up
// installs the Qt context; tests install their own.
std::shared_ptr<IApplicationContext> context();
void set_context(std::shared_ptr<IApplicationContext> context);

// The whole application on the installed context; returns when it has ended.
void run(int argc, char** argv);
// Deletes the main view controller and releases the model; nothing without a context.
void exit();

} // namespace application
