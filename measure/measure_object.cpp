// MeasureObject: object IDs, appearance values, and making, filling, placing and drawing the label
// that lists an object's measured values.

#include "measure/measure_object.h"

#include <cstdint>

#include "helper/text.h"
#include "measure/measurands.h"
#include "measure/measure_appearance.h"
#include "measure/transform_context.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/control.h"
#include "zorgx/gui/label.h"

namespace Measure {

MeasureObject::MeasureObject(ITransformContext* context) : context_(context) {
    // The appearance first: when reading it fails, no ID has been used up.
    updateAppearance();
    id_ = MeasureObjectCnt++;
}

namespace {

// The text a new label is made with; it is replaced before the label is first drawn.
constexpr const wchar_t* creationText = L"Width: 250 cm\nHeight: 480cm";

std::shared_ptr<zorgx::Style> lockedStyle(ITransformContext* context, zorgx::Graphics* graphics,
                                          zorgx::gui& gui) {
    return context->annotationStyle(graphics, gui).lock();
}

void setLabelLayout(zorgx::Label& label) {
    label.set_auto_size(true);
    label.multiline = true;
    label.explicit_line_breaks = true;
    label.set_text_align(zorgx::ContentAlignment::BottomCenter);
}

} // namespace

// The label is shared with the toolkit's control tree; disposing it takes it out of the tree,
// so none of its handlers, which point at this object, can be called afterwards.
MeasureObject::~MeasureObject() {
    releaseAnnotation();
}

void MeasureObject::releaseAnnotation() {
    // A label without a parent has left its tree already: its toolkit instance was taken down
    // (and may be gone), so it must not be asked to forget the label.
    if (annotation_ && annotation_->parent()) {
        annotation_->dispose();
    }
    annotation_.reset();
    annotationToolkit_ = nullptr;
}

bool MeasureObject::mouseOver(float, float, bool) {
    return false;
}

void MeasureObject::move(zorgx::Vec2<float>) {
    if (moveNotification) {
        moveNotification(this);
    }
}

void MeasureObject::update(zorgx::Vec2<float>) {
    if (updateNotification) {
        updateNotification(this);
    }
}

void MeasureObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (!annotationVisible_ || !graphics) {
        return;
    }
    if (!context_->drawsIntoLiveView(graphics)) {
        renderDetachedAnnotation(graphics, gui);
        return;
    }
    if (annotation_ && annotationToolkit_ != &gui) {
        releaseAnnotation(); // the view made a new toolkit instance
    }
    if (!annotation_) {
        createAnnotation(graphics, gui);
    }

    updateText();
    if (text_.empty()) {
        annotation_->set_visible(false);
        return;
    }
    annotation_->set_visible(true);
    annotation_->set_text(text_);
    annotation_->set_style(lockedStyle(context_, graphics, gui));
    annotation_->set_positionF(context_->WindowPointFromDataPoint(graphics, annotationDataPoint_));
    annotation_->render_control(*graphics);
}

void MeasureObject::createAnnotation(zorgx::Graphics* graphics, zorgx::gui& gui) {
    annotation_ = zorgx::Control::create_new<zorgx::Label>(gui, 0, 0, 12, 12,
                                                           std::wstring(creationText), nullptr);
    annotationToolkit_ = &gui;
    annotation_->set_style(lockedStyle(context_, graphics, gui));
    annotation_->set_visible(annotationVisible_);
    setLabelLayout(*annotation_);
    annotation_->draggable = true;
    annotation_->drag_begin += [](std::shared_ptr<zorgx::Control>, const zorgx::event_args&) {
        annotationIsDragging_ = true;
    };
    annotation_->drag_end += [](std::shared_ptr<zorgx::Control>, const zorgx::event_args&) {
        annotationIsDragging_ = false;
    };
    annotation_->drag_move +=
        [this](std::shared_ptr<zorgx::Control> label, const zorgx::event_args&) {
            updateRelativeLocation(label->positionF());
            updateAnnotationLocation();
        };
    updateAnnotationLocation();
}

void MeasureObject::renderDetachedAnnotation(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (!gui.get_root()) {
        return;
    }
    updateText();
    if (text_.empty()) {
        return;
    }
    // The toolkit is kept for later drawings into the same image: the label leaves its tree
    // after this drawing, also when making its style or drawing it throws.
    struct Disposal {
        std::shared_ptr<zorgx::Label> label;
        ~Disposal() { label->dispose(); }
    };
    const Disposal made{
        zorgx::Control::create_new<zorgx::Label>(gui, 0, 0, 12, 12, text_, nullptr)};
    zorgx::Label& label = *made.label;
    setLabelLayout(label);
    label.set_style(lockedStyle(context_, graphics, gui));
    // Where the label stands in the view, or its anchor when it has never been shown there.
    const zorgx::Vec2<float> at = annotation_ ? annotationDataPoint_ : annotationAnchor();
    label.set_positionF(context_->WindowPointFromDataPoint(graphics, at));
    label.render_control(*graphics);
}

void MeasureObject::updateText() {
    const auto& appearance = MeasureAppearance::Instance();
    const std::wstring unit = context_->unit();
    const auto value = [this](float v) {
        return helper::utf8_to_wstring(context_->valueToString(v));
    };
    const auto shown = [&](const wchar_t* flag) { return appearance.getBoolValue(flag); };

    std::wstring text;
    if (shown(L"ShowAreaMeasurand")) {
        if (auto* m = dynamic_cast<IAreaMeasurand*>(this)) {
            text += L"Area: " + value(m->area()) + L" " + unit + L"\u00B2\n";
        }
    }
    if (shown(L"ShowArcAngle")) {
        if (auto* m = dynamic_cast<IArcAngle*>(this)) {
            text += L"Angle: " + value(m->angle()) + L"\u00B0\n";
        }
    }
    if (shown(L"ShowRectMeasurand")) {
        if (auto* m = dynamic_cast<IRectMeasurand*>(this)) {
            text += L"Width: " + value(m->width()) + L" " + unit + L"\n";
            text += L"Height: " + value(m->height()) + L" " + unit + L"\n";
        }
    }
    if (shown(L"ShowPerimeterMeasurand")) {
        if (auto* m = dynamic_cast<IPerimeterMeasurand*>(this)) {
            text += L"Perimeter: " + value(m->perimeter()) + L" " + unit + L"\n";
        }
    }
    if (shown(L"ShowDiameterMeasurand")) {
        if (auto* m = dynamic_cast<IDiameterMeasurand*>(this)) {
            text += L"Diameter: " + value(m->diameter()) + L" " + unit + L"\n";
        }
    }
    if (shown(L"ShowRadiusMeasurand")) {
        if (auto* m = dynamic_cast<IRadiusMeasurand*>(this)) {
            text += L"Radius: " + value(m->radius()) + L" " + unit + L"\n";
        }
    }
    if (shown(L"ShowLengthMeasurand")) {
        if (auto* m = dynamic_cast<ILengthMeasurand*>(this)) {
            text += L"Length: " + value(m->length()) + L" " + unit + L"\n";
        }
    }
    text_ = std::move(text);
}

zorgx::Vec2<float> MeasureObject::annotationDataPoint() {
    return annotationDataPoint_;
}

std::shared_ptr<zorgx::Label> MeasureObject::annotation() {
    return annotation_;
}

int MeasureObject::type() {
    return type_;
}

int MeasureObject::ID() {
    return id_;
}

void MeasureObject::updateAppearance() {
    const auto& appearance = MeasureAppearance::Instance();
    const auto color = [&](const wchar_t* name) {
        return zorgx::Color::fromInt(static_cast<std::uint32_t>(appearance.getIntValue(name)));
    };
    lineColor_ = color(L"LineColor");
    edgeColor_ = color(L"EdgeColor");
    edgeOverColor_ = color(L"EdgeOverColor");
    edgeSize_ = appearance.getIntValue(L"EdgeSize");
    lineWidth_ = static_cast<float>(appearance.getIntValue(L"LineWidth"));
}

float MeasureObject::DPI() const {
    return context_->DPI();
}

zorgx::Vec2<float> MeasureObject::clipLocation(zorgx::Vec2<float> windowPoint) const {
    return clipLocation(windowPoint, annotationSize(), context_->viewRectangle());
}

zorgx::Vec2<float> MeasureObject::clipLocation(zorgx::Vec2<float> p, zorgx::Vec2<int> size,
                                               const zorgx::Rect& view) {
    const auto left = static_cast<float>(view.left);
    const auto top = static_cast<float>(view.top);
    const auto right = static_cast<float>(view.right);
    const auto bottom = static_cast<float>(view.bottom);
    const auto w = static_cast<float>(size.x);
    const auto h = static_cast<float>(size.y);

    zorgx::Vec2<float> clipped = p;
    if (p.x < left) {
        clipped.x = left;
    } else if (p.x + w > right) {
        clipped.x = right - w + 1.0f;
    }
    if (p.y < top) {
        clipped.y = top;
    } else if (p.y + h > bottom) {
        clipped.y = bottom - h + 1.0f;
    }
    return clipped;
}

// The label's size as it was last drawn; nothing to keep inside the view before it exists.
zorgx::Vec2<int> MeasureObject::annotationSize() const {
    return annotation_ ? annotation_->size() : zorgx::Vec2<int>{0, 0};
}

} // namespace Measure
