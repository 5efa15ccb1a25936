// What each measurement tool makes from its points, and its preview while the points are clicked.

#include "measure/tools.h"

#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/circle_outline.h"
#include "measure/geometry.h"
#include "measure/line_objects.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"
#include "zorgx/graphics.h"

namespace Measure {

namespace {

using Points = std::vector<zorgx::Vec2<float>>;

// The one colour of every tool preview, opaque white, independent of any object's own line colour.
constexpr zorgx::Color previewWhite{255, 255, 255, 255};

// Relies on renderVertexObject to draw nothing for fewer than two points, so callers that pass one
// clicked point get no preview.
void previewPolyline(ITransformContext* context, zorgx::Graphics* graphics, const Points& points,
                     bool closed) {
    VertexObject::renderVertexObject(context, graphics, previewWhite, points, closed);
}

} // namespace

// Select and Eraser keep this base version, so they never produce an object whatever points they
// get.
std::shared_ptr<IMeasureObject> Tool::createObject(ITransformContext*, Points) {
    return {};
}

void Tool::mouseMove(zorgx::MouseState) {}

std::shared_ptr<IMeasureObject> LineTool::createObject(ITransformContext* context, Points points) {
    // A line needs exactly its two end points; any other count gives an empty pointer and the
    // caller keeps collecting or discards the input.
    if (points.size() != 2) {
        return {};
    }
    return std::make_shared<LineObject>(context, std::move(points));
}

void LineTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    if (points.size() == 2) {
        previewPolyline(context, graphics, points, false);
    }
}

std::shared_ptr<IMeasureObject> MultilineTool::createObject(ITransformContext* context,
                                                            Points points) {
    // Two or more points are accepted; since this tool has no fixed count, the user ends the input
    // and fewer than two points give nothing.
    if (points.size() < 2) {
        return {};
    }
    return std::make_shared<MultilineObject>(context, std::move(points));
}

void MultilineTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    // No count check is needed: a single clicked point draws nothing, two or more draw the open
    // path so far.
    previewPolyline(context, graphics, points, false);
}

std::shared_ptr<IMeasureObject> PolygonTool::createObject(ITransformContext* context,
                                                          Points points) {
    // Two points are already enough for a polygon object; only the preview differs, staying open.
    if (points.size() < 2) {
        return {};
    }
    return std::make_shared<PolygonObject>(context, std::move(points));
}

// Open while drawing: only the finished polygon has its closing edge.
void PolygonTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    previewPolyline(context, graphics, points, false);
}

std::shared_ptr<IMeasureObject> RectangleTool::createObject(ITransformContext* context,
                                                            Points points) {
    if (points.size() != 2) {
        return {};
    }
    // The two clicked points are opposite corners; cornersFrom turns them into the outline that
    // both the object and the closed preview below use, so the preview matches the result.
    return std::make_shared<RectangleObject>(context,
                                             RectangleObject::cornersFrom(points[0], points[1]));
}

void RectangleTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    if (points.size() == 2) {
        previewPolyline(context, graphics, RectangleObject::cornersFrom(points[0], points[1]),
                        true);
    }
}

std::shared_ptr<IMeasureObject> CircleTool::createObject(ITransformContext* context,
                                                         Points points) {
    if (points.size() != 2) {
        return {};
    }
    // The first point is the centre and the second lies on the circle, the same reading the
    // preview uses.
    return std::make_shared<CircleObject>(context, std::move(points));
}

// The circle around the first point through the second, laid out in its bounding square.
void CircleTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    if (points.size() != 2) {
        return;
    }
    const auto centre = points[0];
    // Example: centre (10, 10) and second point (13, 14) give r = 5, so the square starts at left
    // = top = 5 and is 10 wide.
    const float r = geometry::distance(points[0], points[1]);
    const float left = centre.x - r;
    const float top = centre.y - r;
    // rx and ry are half the square's side, equal to r up to float rounding; with the example
    // above they are 5 and the centre passed on is (10, 10) again.
    const float rx = ((left + (r + r)) - left) * 0.5f;
    const float ry = ((top + (r + r)) - top) * 0.5f;
    // The colour is set here because drawCircleOutline takes none, unlike the polyline previews,
    // which pass previewWhite themselves.
    graphics->setColor(previewWhite);
    drawCircleOutline(context, graphics, {left + rx, top + ry}, rx, ry);
}

std::shared_ptr<IMeasureObject> AngleTool::createObject(ITransformContext* context, Points points) {
    // An angle needs exactly three points; two still preview the first leg but make no object.
    if (points.size() != 3) {
        return {};
    }
    return std::make_shared<AngleObject>(context, std::move(points));
}

// Two points preview the first leg, three both legs.
void AngleTool::render(ITransformContext* context, zorgx::Graphics* graphics, Points points) {
    // One point draws nothing, because the polyline helper skips fewer than two points.
    previewPolyline(context, graphics, points, false);
}

} // namespace Measure
