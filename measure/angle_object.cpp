// AngleObject: the angle between its legs, and its drawing with the arc along the smaller angle.

#include "measure/angle_object.h"

#include <cmath>

#include "measure/tool_type.h"
#include "measure/transform_context.h"
#include "zorgx/graphics.h"

namespace Measure {

namespace {

// Single-precision 180 / pi and pi / 180.
constexpr float degreesPerRadian = 57.29578f;
constexpr float radiansPerDegree = 0.017453292f;

// Directions of the two legs seen from the vertex, in degrees (atan2 in image coordinates).
struct LegDirections {
    float first;
    float second;
};

LegDirections legDirections(const VertexObject::Points& p) {
    const float a1 = std::atan2(p[0].y - p[1].y, p[0].x - p[1].x);
    const float a2 = std::atan2(p[2].y - p[1].y, p[2].x - p[1].x);
    return {a1 * degreesPerRadian, a2 * degreesPerRadian};
}

} // namespace

AngleObject::AngleObject(ITransformContext* context, Points points)
    : VertexObject(context, std::move(points)) {
    setType(ToolType::Angle);
}

float AngleObject::angle() {
    if (points_.size() < 3) {
        return 0.0f;
    }
    const LegDirections legs = legDirections(points_);
    float d = legs.first - legs.second;
    if (d < 0.0f) {
        d += 360.0f;
    }
    if (d > 180.0f) {
        d = 360.0f - d;
    }
    return context_->round(d);
}

void AngleObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    if (points_.size() < 3) {
        MeasureObject::render(graphics, gui);
        return;
    }
    drawArc(graphics);
    VertexObject::render(graphics, gui);
}

// One-degree chords around the vertex, from the first leg towards the second along the
// smaller angle. Angles run clockwise on screen from straight up.
void AngleObject::drawArc(zorgx::Graphics* graphics) {
    graphics->setLineWidth(lineWidth_);
    graphics->setColor(selectedLineColor());
    const auto centre = context_->WindowPointFromDataPoint(graphics, points_[1]);
    const auto at = [&](float degrees) {
        if (degrees < 0.0f) {
            degrees += 360.0f;
        } else if (degrees > 360.0f) {
            degrees -= 360.0f;
        }
        const float t = degrees * radiansPerDegree;
        return zorgx::Vec2<float>{centre.x + arcRadius * std::sin(t),
                                  centre.y - arcRadius * std::cos(t)};
    };
    const auto chord = [&](float from, float to) {
        const auto a = at(from);
        const auto b = at(to);
        graphics->drawLine(a.x, a.y, b.x, b.y);
    };

    const LegDirections legs = legDirections(points_);
    const float start = std::fmod(legs.first + 450.0f, 360.0f);
    float sweep = legs.second - legs.first;
    if (sweep < 0.0f) {
        sweep += 360.0f;
    }

    if (sweep < 180.0f) {
        const auto last = static_cast<int>(std::ceil(sweep - 1.0f));
        for (int i = 1; i <= last; ++i) {
            chord(start + static_cast<float>(i - 1), start + static_cast<float>(i));
        }
    } else {
        const int count = static_cast<int>(360.0f - sweep) - 1;
        for (int i = 0; i < count; ++i) {
            chord(start - static_cast<float>(i) + 1.0f, start - static_cast<float>(i));
        }
    }
}

} // namespace Measure
