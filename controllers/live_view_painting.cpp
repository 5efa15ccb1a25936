// Painting a live view: the image with the view's transform, then the plug-in overlays, the
// zoom animation, the zoom label and the timed messages.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "app_core/live_view.h"
#include "base/pixel_format.h"
#include "controllers/live_view_controller.h"
#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/label.h"

namespace app {

namespace {

// The font sizes below are in logical points, scaled by the display scale when the labels are
// made.
constexpr const char* label_font_file = "OpenSans-Regular.ttf";
constexpr unsigned zoom_label_font_size = 20;
constexpr unsigned message_font_size = 14;
// The animation covers dt / 112 of the remaining way per paint.
constexpr float zoom_animation_ms = 112.0f;

// Saves the drawing transform and restores it however the drawing in between ends.
class SavedTransform {
public:
    // Pushes on construction and pops on destruction, so the transform is restored even when an
    // overlay callback throws.
    explicit SavedTransform(zorgx::Graphics& g_) : g(g_) { g.pushTransform(); }
    ~SavedTransform() { g.popTransform(); }
    SavedTransform(const SavedTransform&) = delete;
    SavedTransform& operator=(const SavedTransform&) = delete;

private:
    zorgx::Graphics& g;
};

bool always_nearest(zorgx::PixelFormat format) {
    // Formats the graphics layer decodes in its texture program are drawn with nearest filtering
    // at every zoom.
    return zorgx::is_decoded_by_texture_program(format);
}

// The label's private style: a copy of its sheet style with a frame in the selection colour.
void style_label(zorgx::Label& label, zorgx::gui& ui, zorgx::ImageFont* font) {
    // A copy, so the border and font change only this label and not others sharing the sheet
    // style.
    std::shared_ptr<zorgx::Style> style =
        label.style() ? label.style()->copy() : std::make_shared<zorgx::Style>();
    style->border = {-2, -2, 2, 2};
    style->borderColor = ui.get_color("selected");
    style->font = font;
    label.set_style(style);
}

} // namespace

void LiveViewController::onLiveImagePaint(zorgx::Graphics& g) {
    if (!liveView) {
        return;
    }
    {
        // The hand-over ends at the closing brace. This locks the buffer again and releases
        // formatMutex if the fallback buffer was held, so the streaming thread is not blocked for
        // the rest of the paint.
        const LiveViewDisplayBuffers::HandOver handed = displayBuffers.handOver();
        updateImageInternal(handed.buffer());
    }

    // The shown image is held weakly and may be gone; nothing is drawn then.
    const std::shared_ptr<zorgx::Image> image = shownImage.lock();
    if (!image) {
        return;
    }
    const float shownZoom = geometry.shownZoom();
    // From 2× up, each frame pixel shows as a sharp block; below that it is smoothed.
    const bool nearest = always_nearest(image->getFormat()) || shownZoom >= 2.0f;
    g.setFilter(nearest ? zorgx::FILTER_NEAREST : zorgx::FILTER_LINEAR);
    g.setBlend(zorgx::BLEND_NONE);
    const SavedTransform saved(g);
    const zorgx::Vec2<float> pan = geometry.pan();
    // The pan shifts the image centre, which is drawn at the view centre.
    g.translate(pan.x, pan.y);
    const zorgx::Vec2<float> s = liveView->displaySize();
    // Mirrored by the scale first, then turned clockwise about the image centre (its handle).
    g.drawImage(*image, s.x / 2.0f, s.y / 2.0f,
                geometry.horizontalFlipped() ? -shownZoom : shownZoom,
                geometry.verticalFlipped() ? -shownZoom : shownZoom, geometry.rotation());
    g.flush();
}

void LiveViewController::onOverlayPaint(zorgx::Graphics& g) {
    const std::int64_t now = nowMillis();
    // The time since the previous overlay paint drives both the zoom animation and the label fade.
    const std::int64_t dt = now - lastOverlayPaint;
    lastOverlayPaint = now;

    if (overlayPaintCallback) {
        // A failing overlay must not take the zoom label and the messages with it.
        try {
            const SavedTransform saved(g);
            overlayPaintCallback(this, g);
        } catch (const std::exception& e) {
            spdlog::error("LiveViewController: overlay paint failed: {}", e.what());
        }
    }
    // The step runs before the labels are painted, so they show this paint's zoom.
    zoomAnimationStep(dt);
    makeLabels(g);
    paintZoomLabel(g, dt);
    paintMessages(g);
}

void LiveViewController::zoomAnimationStep(std::int64_t dt) {
    const float target = geometry.targetZoom();
    if (geometry.shownZoom() == target) {
        return;
    }
    const float elapsed = static_cast<float>(dt);
    // With 16 ms between paints the divisor is 7, so one seventh of the remaining gap is covered.
    // At 112 ms or more it is 1 and the zoom jumps to the target. A dt of 0 gives an infinite
    // divisor and no move.
    const float divisor = std::max(zoom_animation_ms / elapsed, 1.0f);
    zoom(geometry.shownZoom() + (target - geometry.shownZoom()) / divisor, geometry.pivot());
    // Snapping to the exact target makes the equality check above end the animation.
    if (std::fabs(target - geometry.shownZoom()) < 0.0001f) {
        zoom(target, geometry.pivot());
    }
}

void LiveViewController::makeLabels(zorgx::Graphics& g) {
    if (zoomLabel && messageLabel) {
        return;
    }
    zorgx::gui* ui = liveView ? liveView->gui_instance() : nullptr;
    // Until the toolkit is initialised, creation is retried at every paint.
    if (!ui || !ui->initialized()) {
        return;
    }
    const float scale = liveView->displayScale();
    if (!zoomLabel) {
        zoomLabelFont =
            g.createFont(label_font_file, static_cast<unsigned>(zoom_label_font_size * scale));
        zoomLabel = zorgx::Control::create_new<zorgx::Label>(*ui, 0, 0, 128, 50,
                                                             std::wstring(L"100%"), nullptr);
        // Drawn here, never by the toolkit's own pass.
        zoomLabel->set_visible(false);
        style_label(*zoomLabel, *ui, zoomLabelFont);
    }
    if (!messageLabel) {
        messageFont =
            g.createFont(label_font_file, static_cast<unsigned>(message_font_size * scale));
        messageLabel = zorgx::Control::create_new<zorgx::Label>(
            *ui, 0, 0, LiveViewMessages::labelWidth, 50, std::wstring(L"100%"), nullptr);
        messageLabel->set_visible(false);
        messageLabel->multiline = true;
        messageLabel->set_text_align(zorgx::ContentAlignment::BottomRight);
        style_label(*messageLabel, *ui, messageFont);
        // Set after styling, on the private copy, so it overrides the sheet's padding.
        messageLabel->style()->padding = {-5, -5, 5, 5};
    }
}

void LiveViewController::paintZoomLabel(zorgx::Graphics& g, std::int64_t dt) {
    if (!zoomLabel || !zoomLabel->style()) {
        return;
    }
    zorgx::Style& style = *zoomLabel->style();
    // The label fades by the elapsed milliseconds over 1000 per paint, from 1 to 0 in one second.
    // Once at 0 it stays hidden.
    const float alpha = style.alpha - static_cast<float>(dt) / 1000.0f;
    if (alpha <= 0.0f) {
        style.alpha = 0.0f;
        return;
    }
    style.alpha = alpha;
    // The small addition absorbs float error: a target of 2.9999 gives 300.04, shown as 300%.
    const int percent = static_cast<int>((geometry.targetZoom() + 0.0005f) * 100.0f);
    zoomLabel->set_text(std::to_wstring(percent) + L"%");
    const zorgx::Vec2<float> s = liveView->displaySize();
    const zorgx::Vec2<int> size = zoomLabel->size();
    // Centres the label in the view.
    zoomLabel->set_position(static_cast<int>(s.x / 2.0f) - size.x / 2,
                            static_cast<int>(s.y / 2.0f) - size.y / 2);
    zoomLabel->render_control(g);
}

void LiveViewController::paintMessages(zorgx::Graphics& g) {
    // Until makeLabels has created the label and font, messages wait in the queue undrawn.
    if (!messageLabel || !messageFont) {
        return;
    }
    messages.paint(g, *messageLabel, *messageFont, liveView->displaySize().x, nowMillis());
}

void LiveViewController::addMessage(const std::wstring& text) {
    // Stamped with the same clock paint uses, so ages compare directly.
    messages.add(text, nowMillis());
}

std::vector<LiveViewController::Message> LiveViewController::pendingMessages() {
    return messages.pending();
}

} // namespace app
