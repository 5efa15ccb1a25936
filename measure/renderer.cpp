// The label style, calibration hint and scale bar of a workspace, drawn in the live view or, on
// another thread, into a saved image or a recorded frame.

#include "measure/renderer.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "app_core/live_view.h"
#include "measure/image_toolkit.h"
#include "measure/measure_appearance.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/gui.h"
#include "zorgx/gui/label.h"
#include "zorgx/gui/style.h"

namespace Measure {

namespace {

constexpr int opaqueBlack = static_cast<int>(0xFF000000);
constexpr int opaqueWhite = static_cast<int>(0xFFFFFFFF);
constexpr float frameAlpha = 0.65f;
// The bar grows along the ladder until it is at least this many pixels long.
constexpr float shortestBar = 150.0f;
// More ladder steps than any float scale needs; a guard against endless stepping.
constexpr int maxLadderSteps = 300;

zorgx::Rect rect4(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}

float displayScaleOf(app::ILiveView* view) {
    if (!view) {
        return 1.0f;
    }
    const float scale = view->displayScale();
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// A font size: base x scale, truncated, at least one pixel.
unsigned fontSize(int base, float scale) {
    const float size = static_cast<float>(base) * scale;
    if (!(size >= 1.0f)) {
        return 1;
    }
    return size < 4096.0f ? static_cast<unsigned>(size) : 4096u;
}

// Label style settings shared by the view's style and the thread's own one.
void setAnnotationFrame(zorgx::Style& style) {
    style.padding = rect4(-5, -5, 5, 5);
    style.border = rect4(-1, -1, 1, 1);
    style.margin = rect4(0, 0, 0, 0);
}

// The label style of drawings without a view: one per thread, so a recording and an image
// save never share it with each other or with the GUI thread. Colours and font are renewed
// for every drawing, so a stale font of an earlier graphics is never used.
std::shared_ptr<zorgx::Style> threadAnnotationStyle(zorgx::Graphics& graphics) {
    thread_local std::shared_ptr<zorgx::Style> style;
    if (!style) {
        style = std::make_shared<zorgx::Style>();
        style->name = "annotation";
        setAnnotationFrame(*style);
    }
    applyAnnotationAppearance(*style, graphics, 1.0f);
    return style;
}

// A label made for one drawing in the calling thread's toolkit for an image: it leaves the
// toolkit's tree when it is no longer held, and keeps the toolkit alive until then.
struct ImageLabel {
    std::shared_ptr<zorgx::gui> toolkit;
    std::shared_ptr<zorgx::Label> label;

    ~ImageLabel() {
        if (label) {
            label->dispose();
        }
        label.reset();
    }
};

std::size_t ladderIndex(int step) {
    return static_cast<std::size_t>(((step % 3) + 3) % 3);
}

// Ladder value number `step`: 0 is 1; upwards 2, 5, 10, 20, ...; downwards 0.5, 0.2, 0.1, ...
double ladderValue(int step) {
    static constexpr double up[3] = {1.0, 2.0, 5.0};
    if (step >= 0) {
        return up[ladderIndex(step)] * std::pow(10.0, step / 3);
    }
    const int n = -step;
    static constexpr double down[3] = {1.0, 5.0, 2.0};
    const int decade = (n - 1) / 3 + 1;
    return down[ladderIndex(n)] * std::pow(10.0, -decade);
}

} // namespace

void applyAnnotationAppearance(zorgx::Style& style, zorgx::Graphics& graphics, float scale) {
    const auto& appearance = MeasureAppearance::Instance();
    const auto color = [&](const wchar_t* name) {
        return zorgx::Color::fromInt(static_cast<std::uint32_t>(appearance.getIntValue(name)));
    };
    style.textcolor = color(L"AnnotationTextColor");
    style.borderColor = color(L"AnnotationBorderColor");
    style.backgroundColor = color(L"AnnotationBackColor");
    style.skinColor = style.backgroundColor;
    style.font = graphics.createFont(Renderer::fontFile,
                                     fontSize(appearance.getIntValue(L"FontSize"), scale));
}

Renderer::Renderer(std::wstring calibrationHint) : calibrationHint_(std::move(calibrationHint)) {}

// The kept labels live in the view's control tree: take them out of it while it still holds them.
Renderer::~Renderer() {
    for (const auto& kept : {scaleBarLabel_, calibrationInfoLabel_}) {
        if (kept && kept->parent()) {
            kept->dispose();
        }
    }
}

void Renderer::followToolkit(app::ILiveView* view) {
    zorgx::gui* toolkit = view ? view->gui_instance() : nullptr;
    if (!toolkit || toolkit == labelToolkit_) {
        return;
    }
    // The view made a new toolkit instance; the old one disposed its controls with it.
    scaleBarLabel_.reset();
    calibrationInfoLabel_.reset();
    labelToolkit_ = toolkit;
}

std::weak_ptr<zorgx::Style> Renderer::annotationStyle(zorgx::Graphics* graphics,
                                                      app::ILiveView* view) {
    if (!graphics) {
        return {};
    }
    zorgx::gui* toolkit = view ? view->gui_instance() : nullptr;
    if (!toolkit) {
        return threadAnnotationStyle(*graphics);
    }
    if (!annotationStyle_) {
        annotationStyle_ = toolkit->get_style("label")->copy();
        setAnnotationFrame(*annotationStyle_);
        annotationStyle_->borderColor = toolkit->get_color("selected");
    }
    const int base = MeasureAppearance::Instance().getIntValue(L"FontSize");
    annotationStyle_->font = graphics->createFont(fontFile, fontSize(base, displayScaleOf(view)));
    return annotationStyle_;
}

std::shared_ptr<zorgx::Label> Renderer::label(zorgx::Graphics* graphics, app::ILiveView* view,
                                              std::shared_ptr<zorgx::Label>& kept,
                                              bool calibration) {
    followToolkit(view);
    zorgx::gui* toolkit = view ? view->gui_instance() : nullptr;
    std::shared_ptr<zorgx::Label> made;
    if (toolkit && kept) {
        made = kept;
    } else {
        std::shared_ptr<ImageLabel> own;
        if (!toolkit) {
            own = std::make_shared<ImageLabel>();
            own->toolkit = imageToolkit(*graphics);
            toolkit = own->toolkit.get();
        }
        const int width = calibration ? 256 : 128;
        const std::wstring text = calibration ? calibrationHint_ : L"100%";
        made = zorgx::Control::create_new<zorgx::Label>(*toolkit, 0, 0, width, 50, text, nullptr);
        if (own) {
            // From here on the label leaves the image's toolkit with its holder, also when
            // making it throws: that toolkit is kept for later drawings into the image.
            own->label = made;
        }
        made->set_visible(true);
        auto style = made->style()->copy();
        if (calibration) {
            made->set_auto_size(true);
            made->multiline = true;
            made->explicit_line_breaks = true;
            made->draggable = false;
            made->set_text_align(zorgx::ContentAlignment::BottomCenter);
            style->border = rect4(-2, -2, 2, 2);
            style->borderColor = toolkit->get_color("selected");
            style->padding = rect4(-8, -8, 8, 8);
        } else {
            style->border = rect4(0, 0, 0, 0);
            style->borderColor = zorgx::Color::fromInt(0);
            style->backgroundColor = zorgx::Color::fromInt(0);
            style->skinColor = zorgx::Color::fromInt(0);
            style->textcolor = zorgx::Color::fromInt(0xFF000000u);
        }
        made->set_style(style);
        if (own) {
            // The label keeps its toolkit alive, and is not kept here.
            made = std::shared_ptr<zorgx::Label>(own, own->label.get());
        } else {
            kept = made;
        }
    }
    const int base = calibration ? calibrationFontSize : scaleBarFontSize;
    made->style()->font = graphics->createFont(fontFile, fontSize(base, displayScaleOf(view)));
    made->set_style(made->style());
    return made;
}

std::shared_ptr<zorgx::Label> Renderer::calibrationInfoLabel(zorgx::Graphics* graphics,
                                                             app::ILiveView* view) {
    if (!graphics) {
        return nullptr;
    }
    return label(graphics, view, calibrationInfoLabel_, true);
}

std::shared_ptr<zorgx::Label> Renderer::scaleBarLabel(zorgx::Graphics* graphics,
                                                      app::ILiveView* view) {
    if (!graphics) {
        return nullptr;
    }
    return label(graphics, view, scaleBarLabel_, false);
}

void Renderer::drawScaleBar(zorgx::Graphics* graphics, app::ILiveView* view, int length,
                            float value, Units::LengthUnit unit) {
    if (!graphics) {
        return;
    }
    const int L = length;
    const int b = view ? static_cast<int>(view->displaySize().y) : graphics->height();

    graphics->setBlend(zorgx::BLEND_ALPHA);
    graphics->pushTransform();
    graphics->resetTransform();
    graphics->setColor(opaqueBlack);
    graphics->setAlpha(frameAlpha);
    graphics->drawRectangle(11, b - 51, L + 13, 1);
    graphics->drawRectangle(11, b - 9, L + 13, 1);
    graphics->drawRectangle(11, b - 51, 1, 42);
    graphics->drawRectangle(L + 24, b - 51, 1, 43);
    graphics->setColor(opaqueWhite);
    graphics->setAlpha(frameAlpha);
    graphics->drawRectangle(12, b - 50, L + 12, 40);
    graphics->setColor(opaqueBlack);
    graphics->setAlpha(1.0f);
    graphics->drawRectangle(16, b - 25, 2, 10);
    graphics->drawRectangle(L + 16, b - 25, 2, 10);
    graphics->drawRectangle(16, b - 21, L, 2);
    graphics->popTransform();

    const auto valueLabel = scaleBarLabel(graphics, view);
    valueLabel->set_position(11, b - 51);
    valueLabel->set_size({L + 14, 40});
    valueLabel->set_text(scaleBarText(value, unit));
    valueLabel->render_control(*graphics);
}

ScaleBarSize scaleBarSize(float pixelsPerUnit, int maxWidth) {
    const float p = pixelsPerUnit;
    if (!std::isfinite(p) || !(p > 0.0f)) {
        return {};
    }
    const auto M = static_cast<float>(maxWidth);
    int step = 0;
    float value = 1.0f;
    float length = p;
    if (p <= M) {
        while (length < shortestBar && step < maxLadderSteps) {
            ++step;
            value = static_cast<float>(ladderValue(step));
            length = p * value;
        }
    } else {
        do {
            --step;
            value = static_cast<float>(ladderValue(step));
            length = p * value;
        } while (length > M && step > -maxLadderSteps);
    }
    if (!std::isfinite(length) || !(length >= 0.0f) || length >= 2147483520.0f || value <= 0.0f) {
        return {};
    }
    return {static_cast<int>(length), value};
}

std::wstring scaleBarText(float value, Units::LengthUnit unit) {
    const auto v = static_cast<double>(value);
    const int size = std::snprintf(nullptr, 0, "%f", v);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", v);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    // The decimal separator is that of the process's numeric locale, like the digits.
    const char* point = std::localeconv()->decimal_point;
    if (!text.empty() && point && text.back() == point[0]) {
        text.pop_back();
    }
    return std::wstring(text.begin(), text.end()) + L" " + Units::LengthUnitDescription(unit);
}

} // namespace Measure
