#pragma once

// The dialog for pixel format, resolution and frame rate of a camera that failed to start with
// its stored format.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app_core/videoformat_framerate_dialog.h"

class QDialogButtonBox;
class QLabel;

namespace app::QtView {

class ListParameter;
class PropertyGrid;

// The dialog for pixel format, resolution and frame rate of a camera that failed to start
// with its stored format. Choosing a pixel format lists its resolutions and applies the first;
// choosing a resolution applies it at once and lists its frame rates. OK reports true through
// onClose; Cancel, Escape and the close button report false, each dialog exactly once.
class QtVideoformatFramerateDialog : public QDialog, public IVideoformatFramerateDialog {
public:
    explicit QtVideoformatFramerateDialog(QWidget* parent);

    void updateData(std::vector<std::wstring> pixel_formats,
                    std::shared_ptr<zor_imagesource::imagesource_base> source) override;
    std::wstring pixelformat() override;
    std::wstring resoltion() override;
    float framerate() override;

    // Escape: told to the controller like Cancel.
    void reject() override;

    ListParameter* pixelformatRow() const { return pixelformat_; }
    ListParameter* resolutionRow() const { return resolution_; }
    ListParameter* framerateRow() const { return framerate_; }
    QDialogButtonBox* buttons() const { return buttonBox_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reportClose(bool ok);
    void onPixelformatChanged(const std::wstring& pixel_format);
    void onResolutionChanged();
    void rebuildResolutions(const std::wstring& pixel_format);
    void rebuildFramerates();

    QLabel* pixelformatLabel_ = nullptr;
    ListParameter* pixelformat_ = nullptr;
    QLabel* resolutionLabel_ = nullptr;
    ListParameter* resolution_ = nullptr;
    QLabel* framerateLabel_ = nullptr;
    ListParameter* framerate_ = nullptr;
    std::shared_ptr<zor_imagesource::imagesource_base> source_;
    QDialogButtonBox* buttonBox_ = nullptr;
    PropertyGrid* grid_ = nullptr;
    // Fills of the rows made by the dialog itself run the cascade once, explicitly.
    bool filling_ = false;
    bool closeReported_ = false;
};

} // namespace app::QtView
