#pragma once

// VertexObject, the base of the measurement objects made of a list of vertices.

#include <vector>

#include "measure/measure_object.h"

namespace Measure {

// A measurement object made of a list of vertices in data points. Hit testing, dragging,
// following rotations and flips of the view, relative positions, the object's JSON and the
// drawing of lines and vertex markers are shared by every kind.
class VertexObject : public MeasureObject {
public:
    using Points = std::vector<zorgx::Vec2<float>>;

    // What the hovered vertex index holds when the object was hit on an edge or its outline.
    static constexpr int wholeObjectMarker = 999;
    // Half the side of the box around the mouse and around each vertex in a hit test.
    static constexpr int vertexHitBox = 4;
    // Half the length of the horizontal and vertical probes of the edge hit test.
    static constexpr float edgeProbe = 10.0f;

    VertexObject(ITransformContext* context, Points points);

    bool mouseOver(float x, float y, bool withEdges) override;
    void move(zorgx::Vec2<float> offset) override;
    void update(zorgx::Vec2<float> dataPoint) override;
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    void serialize(nlohmann::json& value) override;
    void deserialize(nlohmann::json& value) override;
    void storeRelativePositions(zorgx::Vec2<float> size) override;
    void restoreFromRelativePositions(zorgx::Vec2<float> size) override;
    void rotateRight(zorgx::Vec2<float> size) override;
    void rotateLeft(zorgx::Vec2<float> size) override;
    void flipVertical(zorgx::Vec2<float> size) override;
    void flipHorizontal(zorgx::Vec2<float> size) override;

    void updateAnnotationLocation() override;
    void initAnnotationLocation() override;
    void updateRelativeLocation(zorgx::Vec2<float> windowPoint) override;

    // Replaces the vertex list and nothing else: no derived value is recomputed.
    virtual void create(Points points);
    // Recomputes values derived from the vertices after they changed.
    virtual void updateInternal();
    // Draws the vertex markers.
    virtual void drawEdges(zorgx::Graphics* graphics);
    // A data point moved into the view rectangle.
    virtual zorgx::Vec2<float> fixLocation(zorgx::Vec2<float> dataPoint);

    // Red while the object is selected, otherwise its line colour.
    zorgx::Color selectedLineColor() const;

    // Draws a polyline through data points in one colour (the tools' previews).
    static void renderVertexObject(ITransformContext* context, zorgx::Graphics* graphics,
                                   zorgx::Color color, const Points& points, bool closed);

    const Points& points() const { return points_; }
    const Points& relativePoints() const { return relativePoints_; }
    int hoveredVertex() const { return hoveredVertex_; }
    bool closedShape() const { return closedShape_; }
    void setClosedShape(bool closed) { closedShape_ = closed; }

protected:
    // The first vertex moved by the label offset.
    zorgx::Vec2<float> annotationAnchor() override;
    // The first vertex whose box overlaps the mouse box, or -1.
    int vertexAt(float x, float y) const;
    // Applies `change` to every vertex, then recomputes and places the label.
    template <typename Change>
    void transformVertices(Change change);

    // The shape has an edge from its last vertex back to its first.
    bool closedShape_ = false;
    Points relativePoints_;
    Points points_;
    // A vertex number, wholeObjectMarker, or -1 for nothing.
    int hoveredVertex_ = -1;
};

} // namespace Measure
