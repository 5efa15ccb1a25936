// The video-format dialog: the cascade from pixel format to resolutions to frame rates, and the
// one report of OK or Cancel.

#include "app/qt/QtVideoformatFramerateDialog.h"

#include <cstdio>
#include <string>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <spdlog/spdlog.h>

#include "app/qt/QtListRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "helper/text.h"
#include "imagesource/imagesource_base.h"

namespace app::QtView {

namespace {

// The value is printed through snprintf with the given format and widened from UTF-8: "%u" of 1280
// gives "1280", and "%f" of 30 gives "30.000000".
std::wstring formatted(const char* format, auto value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return helper::utf8_to_wstring(buffer);
}

std::wstring typeName(zor_imagesource::image_type type) {
    return helper::utf8_to_wstring(zor_imagesource::image_type_name(type));
}

} // namespace

QtVideoformatFramerateDialog::QtVideoformatFramerateDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK reports true before done(). done() does not go through reject(), and a later close event
    // finds closeReported_ already set, so the controller hears only true.
    connect(buttonBox_, &QDialogButtonBox::accepted, this, [this] {
        reportClose(true);
        done(QDialog::Accepted);
    });
    // Cancel goes through the overridden reject, the same path Escape takes.
    connect(buttonBox_, &QDialogButtonBox::rejected, this, [this] { reject(); });

    grid_ = new PropertyGrid(this);
    std::tie(pixelformatLabel_, pixelformat_) = grid_->addListParameter(L"Pixelformat:", {}, L"");
    std::tie(resolutionLabel_, resolution_) = grid_->addListParameter(L"Resolution:", {}, L"");
    std::tie(framerateLabel_, framerate_) = grid_->addListParameter(L"Framerate:", {}, L"");
    // Changes made while filling_ is set are ignored, because the code that fills a row runs the
    // cascade itself once afterwards.
    pixelformat_->eventValueChanged += [this](IViewBase*, std::wstring value) {
        if (!filling_) {
            onPixelformatChanged(value);
        }
    };
    resolution_->eventValueChanged += [this](IViewBase*, std::wstring) {
        if (!filling_) {
            onResolutionChanged();
        }
    };

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(buttonBox_);
    setMinimumWidth(480);
    setMaximumSize(640, 480);
}

// Only the first call reports. OK, Cancel, Escape and the close button can each reach here, and
// only the first outcome goes to onClose.
void QtVideoformatFramerateDialog::reportClose(bool ok) {
    if (closeReported_) {
        return;
    }
    closeReported_ = true;
    onClose(this, ok);
}

void QtVideoformatFramerateDialog::reject() {
    reportClose(false);
    QDialog::reject();
}

void QtVideoformatFramerateDialog::closeEvent(QCloseEvent* event) {
    reportClose(false);
    QDialog::closeEvent(event);
}

void QtVideoformatFramerateDialog::updateData(
    std::vector<std::wstring> pixel_formats,
    std::shared_ptr<zor_imagesource::imagesource_base> source) {
    // A null source leaves the title, the lists and the previous source as they are.
    if (!source) {
        return;
    }
    // The title is the source's name followed by its serial number in parentheses.
    setWindowTitle(QString::fromStdWString(source->name() + L"(" +
                                           helper::utf8_to_wstring(source->serialnumber()) + L")"));
    source_ = std::move(source);
    const std::wstring current = typeName(source_->videoformat_current().type);

    // The format list is filled silently, and then the cascade runs exactly once with the value
    // the row holds after setValue.
    filling_ = true;
    pixelformat_->setValues(pixel_formats);
    pixelformat_->setValue(current);
    filling_ = false;
    onPixelformatChanged(pixelformat_->value());
}

void QtVideoformatFramerateDialog::onPixelformatChanged(const std::wstring& pixel_format) {
    rebuildResolutions(pixel_format);
}

void QtVideoformatFramerateDialog::rebuildResolutions(const std::wstring& pixel_format) {
    // The old resolutions are cleared first. A pixel format without resolutions therefore leaves
    // the row empty, and onResolutionChanged then returns early.
    filling_ = true;
    resolution_->setValues({});
    filling_ = false;
    if (!source_) {
        return;
    }
    std::vector<std::wstring> entries;
    for (const zor_imagesource::video_format& format : source_->videoformat_descs()) {
        // Formats are matched by the name of their type, the same text the pixel-format list
        // shows. Each match adds "WIDTHxHEIGHT", for example "1280x720".
        if (typeName(format.type) == pixel_format) {
            entries.push_back(formatted("%u", format.width) + L"x" +
                              formatted("%u", format.height));
        }
    }
    filling_ = true;
    resolution_->setValues(entries);
    if (!entries.empty()) {
        resolution_->setValue(entries.front());
    }
    filling_ = false;
    onResolutionChanged();
}

void QtVideoformatFramerateDialog::onResolutionChanged() {
    const std::wstring resolution = resolution_->value();
    if (resolution.empty() || !source_) {
        return;
    }
    // The source is asked for a format named "<pixel format> (<resolution>)", for example "<name>
    // (1280x720)".
    const std::wstring name = pixelformat_->value() + L" (" + resolution + L")";
    try {
        source_->set_videoformat(helper::wstring_to_utf8(name));
    } catch (const std::exception& error) {
        // The lists stay as they are; the controller sees the format when it reads the rows.
        spdlog::error("Failed to set video format '{}': {}", helper::wstring_to_utf8(name),
                      error.what());
        return;
    }
    // The rates are read only after the source has taken the new format, so the list belongs to
    // the chosen resolution.
    rebuildFramerates();
}

void QtVideoformatFramerateDialog::rebuildFramerates() {
    if (!source_) {
        return;
    }
    std::vector<std::wstring> entries;
    for (float rate : source_->framerates()) {
        // Rates are printed with %f so that the entries use the same form as the text made from
        // source_->framerate() below.
        entries.push_back(formatted("%f", static_cast<double>(rate)));
    }
    framerate_->setValues(entries);
    // The source's rate when it is listed, else the first.
    if (!entries.empty()) {
        framerate_->setValue(entries.front());
    }
    framerate_->setValue(formatted("%f", static_cast<double>(source_->framerate())));
}

std::wstring QtVideoformatFramerateDialog::pixelformat() {
    return pixelformat_->value();
}

std::wstring QtVideoformatFramerateDialog::resoltion() {
    return resolution_->value();
}

float QtVideoformatFramerateDialog::framerate() {
    // The row shows the rate as %f text, so it is parsed back into a float.
    return std::stof(framerate_->value());
}

} // namespace app::QtView
