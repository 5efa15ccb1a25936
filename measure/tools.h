#pragma once

// The measurement tools, which turn the points the user clicks into measurement objects and
// preview them while the user clicks.

#include <memory>
#include <vector>

#include "base/vec2.h"
#include "measure/tool_type.h"
#include "zorgx/keys.h"

namespace zorgx {
class Graphics;
}

namespace Measure {

class IMeasureObject;
class ITransformContext;

// A measurement tool: turns the points the user clicked (data points, in click order) into
// a measurement object. Tools hold no state; the plug-in keeps one of each.
class Tool {
public:
    explicit Tool(ToolType type) : type_(type) {}
    virtual ~Tool() = default;

    // A new object on the context, owned only by the returned pointer, or an empty pointer
    // when the number of points does not fit the tool. The base makes nothing.
    virtual std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                         std::vector<zorgx::Vec2<float>> points);
    // Has no effect for any tool.
    virtual void mouseMove(zorgx::MouseState state);

    ToolType type() const { return type_; }
    // True when the object is due as soon as the points have the right number; false when
    // the user ends the input with the right button.
    bool fixedPointCount() const { return fixedPointCount_; }

protected:
    ToolType type_;
    bool fixedPointCount_ = true;
};

// A tool that previews the object its points would give.
class IRenderable {
public:
    virtual ~IRenderable() = default;
    // Draws the preview in opaque white; nothing when the number of points does not fit.
    virtual void render(ITransformContext* context, zorgx::Graphics* graphics,
                        std::vector<zorgx::Vec2<float>> points) = 0;
};

class SelectTool : public Tool {
public:
    SelectTool() : Tool(ToolType::Select) {}
};

class EraserTool : public Tool {
public:
    EraserTool() : Tool(ToolType::Eraser) {}
};

class LineTool : public Tool, public IRenderable {
public:
    LineTool() : Tool(ToolType::Line) {}
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

class MultilineTool : public Tool, public IRenderable {
public:
    MultilineTool() : Tool(ToolType::Multiline) { fixedPointCount_ = false; }
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

class PolygonTool : public Tool, public IRenderable {
public:
    PolygonTool() : Tool(ToolType::Polygon) { fixedPointCount_ = false; }
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

class RectangleTool : public Tool, public IRenderable {
public:
    RectangleTool() : Tool(ToolType::Rectangle) {}
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

class CircleTool : public Tool, public IRenderable {
public:
    CircleTool() : Tool(ToolType::Circle) {}
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

class AngleTool : public Tool, public IRenderable {
public:
    AngleTool() : Tool(ToolType::Angle) {}
    std::shared_ptr<IMeasureObject> createObject(ITransformContext* context,
                                                 std::vector<zorgx::Vec2<float>> points) override;
    void render(ITransformContext* context, zorgx::Graphics* graphics,
                std::vector<zorgx::Vec2<float>> points) override;
};

} // namespace Measure
