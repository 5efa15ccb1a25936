#pragma once

// The histogram dock: its settings page (zeros, display mode, channels) and the picture the
// controller draws the histogram into.

#include <string>

#include <QDockWidget>

#include "app_core/histogram_settings_view.h"

class QFrame;

namespace app::QtView {

class BoolParamater;
class ListParameter;
class PropertyGrid;
class QtAccordion;
class QtAccordionPage;
class QtPictureBox;

// The histogram dock: a "Settings" page with show-zeros, display mode and channels, and a
// "Display" page whose picture the controller draws the histogram into.
class QtHistogramSettingsView : public QDockWidget, public IHistogramSettingsView {
public:
    static const std::vector<std::wstring> colourChannels; // "RGB", "R", "G", "B", "Grayscale"

    explicit QtHistogramSettingsView(QWidget* parent);
    ~QtHistogramSettingsView() override;

    // Posted to the GUI thread, so streaming threads may call it; dropped with the dock.
    void redraw() override;
    void updateUi(bool colourFormat, bool colourAvailable) override;
    void updateData(bool showZeros, const std::wstring& displayMode,
                    const std::wstring& channels) override;
    // Sizes the picture to the dock: its height less the page headers and, when open, the
    // settings grid; at least 192 pixels.
    void updateInternal();

    QtAccordion* accordion() const { return accordion_; }
    QtPictureBox* pictureBox() const { return pictureBox_; }
    QFrame* pictureFrame() const { return frame_; }
    PropertyGrid* settingsGrid() const { return grid_; }
    BoolParamater* showZerosRow() const { return showZeros_; }
    ListParameter* displayModeRow() const { return displayMode_; }
    ListParameter* channelsRow() const { return channels_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The Settings grid's own height changes: the picture takes what the grid leaves.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw(zorgx::Graphics* graphics);

    QtAccordion* accordion_;
    QtAccordionPage* settingsPage_;
    QtAccordionPage* displayPage_;
    PropertyGrid* grid_;
    BoolParamater* showZeros_;
    ListParameter* displayMode_;
    ListParameter* channels_;
    QFrame* frame_;
    QtPictureBox* pictureBox_;
    bool updating_ = false;
    bool colourFormat_ = true;
    bool colourAvailable_ = true;
    // The channel choice for colour images, kept while only "Grayscale" is offered.
    std::wstring colourChoice_ = L"RGB";
};

} // namespace app::QtView
