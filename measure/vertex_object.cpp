// VertexObject: hit tests, dragging, following rotations and flips, relative positions, the
// object's JSON and the drawing of its lines and vertex markers.

#include "measure/vertex_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "measure/geometry.h"
#include "measure/transform_context.h"
#include "zorgx/graphics.h"

namespace Measure {

namespace {

using geometry::Point;

// Lines of a selected object are drawn in this red instead of their own lineColor_.
constexpr zorgx::Color selectedRed{255, 0, 0, 255};
constexpr int markerBorder = static_cast<int>(0xFF000000);

// A square with corners (x−half, y−half) and (x+half, y+half), each coordinate cut toward zero: x
// = 10.7 and half = 3 give 7 and 13.
zorgx::Rect boxAround(float x, float y, int half) {
    const auto h = static_cast<float>(half);
    return {static_cast<int>(x - h), static_cast<int>(y - h), static_cast<int>(x + h),
            static_cast<int>(y + h)};
}

// Each point becomes an {"x", "y"} object of doubles; pointsFromJson reads the same layout back.
nlohmann::json pointsToJson(const VertexObject::Points& points) {
    auto list = nlohmann::json::array();
    for (const auto& p : points) {
        list.push_back({{"x", static_cast<double>(p.x)}, {"y", static_cast<double>(p.y)}});
    }
    return list;
}

// Numbers of the objects text, read without an undefined conversion: a value that does not
// fit the target type is refused like a value of the wrong type.
float floatFromJson(const nlohmann::json& value) {
    // Strings, booleans and null are refused here, and NaN, infinities and magnitudes beyond
    // float's maximum (1e39, say) throw instead of being converted.
    if (!value.is_number()) {
        throw std::runtime_error("a coordinate is not a number");
    }
    const double d = value.get<double>();
    if (!std::isfinite(d) ||
        std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        throw std::runtime_error("a number is out of range");
    }
    return static_cast<float>(d);
}

std::int64_t integerFromJson(const nlohmann::json& value) {
    // A boolean counts as 0 or 1, so a stored true reads as the integer 1.
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>()); // keeps the low bits
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds sit just inside the int64 range, so the cast below is defined; 1e19 or NaN
        // throws, and 3.9 becomes 3.
        if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) {
            return static_cast<std::int64_t>(d);
        }
        throw std::runtime_error("a number is out of range");
    }
    throw std::runtime_error("a value is not a number");
}

int intFromJson(const nlohmann::json& value) {
    const std::int64_t v = integerFromJson(value);
    // A value that is a valid int64 but not an int, such as 3e9, is refused here rather than
    // narrowed.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw std::runtime_error("a number is out of range");
    }
    return static_cast<int>(v);
}

VertexObject::Points pointsFromJson(const nlohmann::json& list) {
    // A missing "x" or "y" makes at() throw; an empty list reads as no points at all.
    if (!list.is_array()) {
        throw std::runtime_error("points are not a list");
    }
    VertexObject::Points points;
    for (const auto& p : list) {
        points.push_back({floatFromJson(p.at("x")), floatFromJson(p.at("y"))});
    }
    return points;
}

// A colour is stored as its 0xAARRGGBB bits taken as a signed 32-bit number; reading takes the
// low 32 bits of the integer.
zorgx::Color colorFromJson(const nlohmann::json& value) {
    return zorgx::Color::fromInt(static_cast<std::uint32_t>(integerFromJson(value)));
}

// Lines between consecutive points, and from the first to the last when closed.
void drawPolyline(ITransformContext* context, zorgx::Graphics* graphics,
                  const VertexObject::Points& points, bool closed) {
    // Starting at 1 pairs each point with the one before it, so zero or one point draws no line.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point a = context->WindowPointFromDataPoint(graphics, points[i - 1]);
        const Point b = context->WindowPointFromDataPoint(graphics, points[i]);
        graphics->drawLine(a.x, a.y, b.x, b.y);
    }
    // The closing edge joins the last point back to the first; with exactly two points it repeats
    // the single segment.
    if (closed && points.size() >= 2) {
        const Point first = context->WindowPointFromDataPoint(graphics, points.front());
        const Point last = context->WindowPointFromDataPoint(graphics, points.back());
        graphics->drawLine(first.x, first.y, last.x, last.y);
    }
}

} // namespace

VertexObject::VertexObject(ITransformContext* context, Points points)
    : MeasureObject(context), points_(std::move(points)) {}

// Both boxes are vertexHitBox pixels wide on each side, so a vertex counts when the mouse lies
// within twice that distance on both axes; the first vertex in stored order wins, and -1 means
// none.
int VertexObject::vertexAt(float x, float y) const {
    const zorgx::Rect mouse = boxAround(x, y, vertexHitBox);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const Point w = context_->WindowPointFromDataPoint(points_[i]);
        if (zorgx::Rect::overlap(mouse, boxAround(w.x, w.y, vertexHitBox))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool VertexObject::mouseOver(float x, float y, bool withEdges) {
    // hoveredVertex_ is rewritten on every call, so a miss resets it; update() and drawEdges() use
    // the value this call leaves behind.
    hoveredVertex_ = vertexAt(x, y);
    if (hoveredVertex_ >= 0) {
        return true;
    }
    if (!withEdges) {
        return false;
    }

    // The outline is built in window points, so edgeProbe is measured in screen pixels whatever
    // the zoom.
    Points outline;
    for (const auto& p : points_) {
        outline.push_back(context_->WindowPointFromDataPoint(p));
    }
    if (closedShape_ && !outline.empty()) {
        outline.push_back(outline.front());
    }
    // Two crossing probe segments 2·edgeProbe long, one horizontal and one vertical, centred on
    // the mouse; a hit is any outline edge that crosses either of them.
    const Point left{x - edgeProbe, y};
    const Point right{x + edgeProbe, y};
    const Point below{x, y + edgeProbe};
    const Point above{x, y - edgeProbe};
    for (std::size_t i = 1; i < outline.size(); ++i) {
        if (geometry::segmentsCross(outline[i - 1], outline[i], left, right) ||
            geometry::segmentsCross(outline[i - 1], outline[i], below, above)) {
            // Marks a hit on an edge rather than a vertex; update() moves only indices that are
            // zero or above, so an edge hit does not move any single vertex.
            hoveredVertex_ = wholeObjectMarker;
            return true;
        }
    }
    return false;
}

template <typename Change>
void VertexObject::transformVertices(Change change) {
    // Each vertex goes through the same change, then the derived values and the label position are
    // recomputed; the rotations and flips below all pass through here.
    for (auto& p : points_) {
        p = change(p);
    }
    updateInternal();
    updateAnnotationLocation();
}

void VertexObject::move(zorgx::Vec2<float> offset) {
    // Every vertex shifts by the same data-point offset; since the label offset is measured from
    // the first vertex, the label moves along with the object.
    for (auto& p : points_) {
        p = geometry::add(p, offset);
    }
    MeasureObject::move(offset);
    updateInternal();
    updateAnnotationLocation();
}

void VertexObject::update(zorgx::Vec2<float> dataPoint) {
    // Only a hovered vertex with a valid index is moved; -1 or an edge hit leaves the points as
    // they are.
    if (hoveredVertex_ >= 0 && hoveredVertex_ < static_cast<int>(points_.size())) {
        points_[hoveredVertex_] = fixLocation(dataPoint);
    }
    MeasureObject::update(dataPoint);
    updateInternal();
    // The label keeps its place on the screen while the shape changes.
    updateRelativeLocation(annotationLocation_);
}

zorgx::Vec2<float> VertexObject::fixLocation(zorgx::Vec2<float> dataPoint) {
    // Clamping happens in window coordinates, the view rectangle's space, and the result is
    // converted back to a data point.
    const Point w = context_->WindowPointFromDataPoint(dataPoint);
    const zorgx::Rect view = context_->viewRectangle();
    const auto left = static_cast<float>(view.left);
    const auto top = static_cast<float>(view.top);
    const auto right = static_cast<float>(view.right);
    const auto bottom = static_cast<float>(view.bottom);
    // Beyond the last column or line a point goes to the view's edge coordinate, the same
    // rule in both directions.
    Point inside = w;
    // Example with view left 0 and right 640: x = −3 becomes 0, x = 639.5 is past 639 and becomes
    // 640, and x = 300 stays.
    if (w.x < left) {
        inside.x = left;
    } else if (w.x > right - 1.0f) {
        inside.x = right;
    }
    if (w.y < top) {
        inside.y = top;
    } else if (w.y > bottom - 1.0f) {
        inside.y = bottom;
    }
    return context_->DataPointFromWindowPoint(inside);
}

void VertexObject::updateRelativeLocation(zorgx::Vec2<float> windowPoint) {
    // Without a first vertex there is nothing to measure from, so the offset keeps its old value.
    if (points_.empty()) {
        return;
    }
    // The offset is the data-space step from the first vertex to the label, so the label follows
    // moves and drags of that vertex.
    annotationOffset_ =
        geometry::sub(context_->DataPointFromWindowPoint(windowPoint), points_.front());
}

void VertexObject::updateAnnotationLocation() {
    if (!annotation() || points_.empty()) {
        return;
    }
    // The label is placed at first vertex plus offset, kept inside the view by clipLocation, and
    // the offset is then recomputed from the clipped place so both agree.
    const Point anchor = geometry::add(points_.front(), annotationOffset_);
    const Point location = clipLocation(context_->WindowPointFromDataPoint(anchor));
    annotationDataPoint_ = context_->DataPointFromWindowPoint(location);
    updateRelativeLocation(location);
    annotationLocation_ = location;
}

void VertexObject::initAnnotationLocation() {
    if (!annotation() || points_.empty()) {
        return;
    }
    // The label starts at the first vertex's window point, clipped into the view.
    annotationLocation_ = clipLocation(context_->WindowPointFromDataPoint(points_.front()));
}

void VertexObject::storeRelativePositions(zorgx::Vec2<float> size) {
    relativePoints_.clear();
    for (const auto& p : points_) {
        // Each coordinate becomes a fraction of the size: with size (640, 480), point (320, 120)
        // becomes (0.5, 0.25); a zero dimension gives non-finite values.
        relativePoints_.push_back({p.x / size.x, p.y / size.y});
    }
}

void VertexObject::restoreFromRelativePositions(zorgx::Vec2<float> size) {
    points_.clear();
    for (const auto& r : relativePoints_) {
        // points_ is replaced wholesale, so the vertex count afterwards equals the count that was
        // stored.
        points_.push_back({r.x * size.x, r.y * size.y});
    }
    updateInternal();
    updateAnnotationLocation();
}

void VertexObject::rotateRight(zorgx::Vec2<float> size) {
    // (x, y) becomes (size.x − y, x): with size (480, 640), the point (10, 20) becomes (460, 10).
    transformVertices([&](Point p) { return Point{size.x - p.y, p.x}; });
}

void VertexObject::rotateLeft(zorgx::Vec2<float> size) {
    // (x, y) becomes (y, size.y − x): with size (480, 640), the point (10, 20) becomes (20, 630).
    transformVertices([&](Point p) { return Point{p.y, size.y - p.x}; });
}

void VertexObject::flipHorizontal(zorgx::Vec2<float> size) {
    transformVertices([&](Point p) { return Point{size.x - p.x, p.y}; });
}

void VertexObject::flipVertical(zorgx::Vec2<float> size) {
    transformVertices([&](Point p) { return Point{p.x, size.y - p.y}; });
}

void VertexObject::serialize(nlohmann::json& value) {
    // Relative points are saved too, so restoreFromRelativePositions also works on a loaded
    // object.
    value = nlohmann::json{
        {"type", type_},
        {"points", pointsToJson(points_)},
        {"relativePoints", pointsToJson(relativePoints_)},
        {"appearance",
         {{"lineColor", lineColor_.toInt()},
          {"edgeColor", edgeColor_.toInt()},
          {"edgeOverColor", edgeOverColor_.toInt()},
          {"edgeSize", edgeSize_},
          {"lineWidth", static_cast<double>(lineWidth_)}}},
    };
}

// Everything is read before anything is taken over: a value that cannot be read leaves the
// object as it was.
void VertexObject::deserialize(nlohmann::json& value) {
    const int type = intFromJson(value.at("type"));
    Points points = pointsFromJson(value.at("points"));
    Points relativePoints = pointsFromJson(value.at("relativePoints"));
    const auto& appearance = value.at("appearance");
    const zorgx::Color lineColor = colorFromJson(appearance.at("lineColor"));
    const zorgx::Color edgeColor = colorFromJson(appearance.at("edgeColor"));
    const zorgx::Color edgeOverColor = colorFromJson(appearance.at("edgeOverColor"));
    const int edgeSize = intFromJson(appearance.at("edgeSize"));
    const float lineWidth = floatFromJson(appearance.at("lineWidth"));

    type_ = type;
    points_ = std::move(points);
    relativePoints_ = std::move(relativePoints);
    lineColor_ = lineColor;
    edgeColor_ = edgeColor;
    edgeOverColor_ = edgeOverColor;
    edgeSize_ = edgeSize;
    lineWidth_ = lineWidth;
    // The label position is not recomputed here; only the derived values follow the new points.
    updateInternal();
}

zorgx::Vec2<float> VertexObject::annotationAnchor() {
    // An object without points keeps its label at the last stored data point.
    if (points_.empty()) {
        return annotationDataPoint_;
    }
    return geometry::add(points_.front(), annotationOffset_);
}

void VertexObject::create(Points points) {
    points_ = std::move(points);
}

// Has no effect here; it is called after every change of the points.
void VertexObject::updateInternal() {}

zorgx::Color VertexObject::selectedLineColor() const {
    // This is asked on every drawing, so the selection test sits in the context rather than in a
    // scan over the selected objects.
    return context_->isSelected(this) ? selectedRed : lineColor_;
}

void VertexObject::render(zorgx::Graphics* graphics, zorgx::gui& gui) {
    graphics->setLineWidth(lineWidth_);
    graphics->setColor(selectedLineColor());
    drawPolyline(context_, graphics, points_, closedShape_);
    // Markers are drawn after the lines so they cover the line ends, and the base render runs
    // last.
    drawEdges(graphics);
    MeasureObject::render(graphics, gui);
}

void VertexObject::drawEdges(zorgx::Graphics* graphics) {
    const auto s = static_cast<float>(edgeSize_);
    // The hover colour applies only to the picked object, because hoveredVertex_ keeps whatever
    // the last mouseOver left, even on objects no longer under the mouse.
    const bool picked = context_->pickedObject().get() == static_cast<IMeasureObject*>(this);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const Point w = context_->WindowPointFromDataPoint(graphics, points_[i]);
        const bool hovered = picked && static_cast<int>(i) == hoveredVertex_;
        // A marker is a square in its colour with a one-pixel black border.
        graphics->setColor(markerBorder);
        // With edgeSize 4, the outer square starts 4 pixels up-left of the vertex and is 8 wide,
        // and the inner one starts 3 pixels away and is 6 wide, leaving a one-pixel border.
        graphics->drawRectangle(w.x - s, w.y - s, s + s, s + s);
        graphics->setColor(hovered ? edgeOverColor_ : edgeColor_);
        graphics->drawRectangle(w.x - (s - 1.0f), w.y - (s - 1.0f), s + s - 2.0f, s + s - 2.0f);
    }
}

void VertexObject::renderVertexObject(ITransformContext* context, zorgx::Graphics* graphics,
                                      zorgx::Color color, const Points& points, bool closed) {
    // Fewer than two points draw nothing and leave the graphics colour unchanged.
    if (points.size() < 2) {
        return;
    }
    graphics->setColor(color);
    drawPolyline(context, graphics, points, closed);
}

} // namespace Measure
