#include "measure/measure_object.h"

#include <cstdint>

#include "measure/measure_appearance.h"
#include "measure/transform_context.h"

namespace Measure {

MeasureObject::MeasureObject(ITransformContext* context) : context_(context) {
    // The appearance first: when reading it fails, no ID has been used up.
    updateAppearance();
    id_ = MeasureObjectCnt++;
}

// The label, once objects have one, is owned here and by the toolkit's control tree.
MeasureObject::~MeasureObject() = default;

bool MeasureObject::mouseOver(float, float, bool) {
    return false;
}

void MeasureObject::move(zorgx::Vec2<float>) {
    if (moveNotification)
        moveNotification(this);
}

void MeasureObject::update(zorgx::Vec2<float>) {
    if (updateNotification)
        updateNotification(this);
}

// Objects are drawn without a label until the overlay toolkit provides one.
void MeasureObject::render(zorgx::Graphics*, zorgx::gui&) {}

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
    if (p.x < left)
        clipped.x = left;
    else if (p.x + w > right)
        clipped.x = right - w + 1.0f;
    if (p.y < top)
        clipped.y = top;
    else if (p.y + h > bottom)
        clipped.y = bottom - h + 1.0f;
    return clipped;
}

// No label exists yet, so there is no size to keep inside the view.
zorgx::Vec2<int> MeasureObject::annotationSize() const {
    return {0, 0};
}

} // namespace Measure
