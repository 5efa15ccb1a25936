#pragma once

// Renderer, which draws a workspace's on-image elements that belong to no single object: label
// style, calibration hint and scale bar.

#include <memory>
#include <string>

#include "measure/length_unit.h"

namespace app {
class ILiveView;
}

namespace zorgx {
class Graphics;
class Label;
class Style;
} // namespace zorgx

namespace Measure {

// The on-image elements of a workspace that belong to no single object: the style of the
// object labels, the calibration hint and the scale bar.
//
// With a view, labels and the label style are made once in the view's toolkit instance and
// kept; only the GUI thread paints a view. Without a view the drawing goes into a saved image
// or a recorded frame on another thread: then every label is made for that one call in the
// calling thread's toolkit for the image (imageToolkit), and the label style is one of the
// calling thread, so nothing that holds a font is shared with the GUI thread.
class Renderer {
public:
    // Every font of the overlay.
    static constexpr const char* fontFile = "OpenSans-Regular.ttf";
    static constexpr int calibrationFontSize = 14;
    static constexpr int scaleBarFontSize = 12;

    explicit Renderer(std::wstring calibrationHint);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The style of the object labels, its font brought up to date for the graphics (the
    // appearance's "FontSize" times the view's display scale). With a view it is the
    // workspace's one style, kept here; without one it belongs to the calling thread.
    std::weak_ptr<zorgx::Style> annotationStyle(zorgx::Graphics* graphics, app::ILiveView* view);
    // The hint shown while a calibration runs; the caller places and draws it.
    std::shared_ptr<zorgx::Label> calibrationInfoLabel(zorgx::Graphics* graphics,
                                                       app::ILiveView* view);
    // The label that shows the scale bar's value.
    std::shared_ptr<zorgx::Label> scaleBarLabel(zorgx::Graphics* graphics, app::ILiveView* view);
    // A framed bar of `length` pixels standing for `value` units at the bottom left, in the
    // graphics' own pixels (the view's drawable pixels, or the image's).
    void drawScaleBar(zorgx::Graphics* graphics, app::ILiveView* view, int length, float value,
                      Units::LengthUnit unit);

    const std::wstring& calibrationHint() const { return calibrationHint_; }

private:
    std::shared_ptr<zorgx::Label> label(zorgx::Graphics* graphics, app::ILiveView* view,
                                        std::shared_ptr<zorgx::Label>& kept, bool calibration);
    // Drops the kept labels when the view's toolkit instance is not the one they live in.
    void followToolkit(app::ILiveView* view);

    std::wstring calibrationHint_;
    std::shared_ptr<zorgx::Label> scaleBarLabel_;
    std::shared_ptr<zorgx::Label> calibrationInfoLabel_;
    std::shared_ptr<zorgx::Style> annotationStyle_;
    // The toolkit instance the kept labels were made in (not owned).
    const void* labelToolkit_ = nullptr;
};

// Font size and colours of the object labels from the appearance settings: text colour,
// border colour, background and skin colour, and the font at "FontSize" x scale.
void applyAnnotationAppearance(zorgx::Style& style, zorgx::Graphics& graphics, float scale);

// A scale bar: `length` drawing pixels standing for `value` units.
struct ScaleBarSize {
    int length = 0;
    float value = 0.0f;
};

// The scale bar for `pixelsPerUnit` drawing pixels per unit, on the ladder 1, 2, 5 times a
// power of ten: the shortest bar of at least 150 pixels when one unit is at most `maxWidth`
// pixels long, else the longest bar of at most `maxWidth` pixels below one unit. No bar
// (length 0) for a scale that is not a positive finite number or gives no drawable length.
ScaleBarSize scaleBarSize(float pixelsPerUnit, int maxWidth);

// The value as the scale bar writes it: six decimals with the trailing zeros (and a trailing
// point) removed, a blank and the unit's short text: "100 mm", "0.5 micro m".
std::wstring scaleBarText(float value, Units::LengthUnit unit);

} // namespace Measure
