#pragma once

// IMeasureObject, the interface through which a workspace drives its measurement objects, and
// MeasureObject, their common base with identity, appearance and label placement.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/vec2.h"
#include "zorgx/color.h"
#include "zorgx/rect.h"

namespace zorgx {
class Graphics;
class Label;
class gui;
} // namespace zorgx

namespace Measure {

class ITransformContext;

// A measurement drawn on a device's image: a line, polyline, polygon, rectangle, circle,
// angle or the calibration line. The workspace drives its objects through this interface.
class IMeasureObject {
public:
    virtual ~IMeasureObject() = default;

    // Hit test at a window point; records which vertex or edge was hit.
    virtual bool mouseOver(float x, float y, bool withEdges) = 0;
    // Moves the whole object by a data offset.
    virtual void move(zorgx::Vec2<float> offset) = 0;
    // Drags the vertex found by the last hit test to a data point.
    virtual void update(zorgx::Vec2<float> dataPoint) = 0;
    // Draws the object and its label.
    virtual void render(zorgx::Graphics* graphics, zorgx::gui& gui) = 0;
    // Data point at which the label is drawn.
    virtual zorgx::Vec2<float> annotationDataPoint() = 0;
    // The label; empty until the object is first drawn.
    virtual std::shared_ptr<zorgx::Label> annotation() = 0;
    // Replaces `value` by the object's JSON, and reads the object back from it.
    virtual void serialize(nlohmann::json& value) = 0;
    virtual void deserialize(nlohmann::json& value) = 0;
    // The object's kind (a ToolType value, or calibrationLineType).
    virtual int type() = 0;
    virtual int ID() = 0;
    // Keeps the vertices as fractions of a video size, and rebuilds them for a size.
    virtual void storeRelativePositions(zorgx::Vec2<float> size) = 0;
    virtual void restoreFromRelativePositions(zorgx::Vec2<float> size) = 0;
    // Follow a change of the live view; `size` is the displayed image size after it.
    virtual void rotateRight(zorgx::Vec2<float> size) = 0;
    virtual void rotateLeft(zorgx::Vec2<float> size) = 0;
    virtual void flipVertical(zorgx::Vec2<float> size) = 0;
    virtual void flipHorizontal(zorgx::Vec2<float> size) = 0;
    // Copies the line and vertex-marker settings from the appearance settings.
    virtual void updateAppearance() = 0;
};

// Common base of every measurement object: identity, kind, context, appearance values and
// the label's placement.
class MeasureObject : public IMeasureObject {
public:
    using Notification = std::function<void(IMeasureObject*)>;

    // Reads the appearance settings, then takes the next object ID. The context must outlive
    // the object.
    explicit MeasureObject(ITransformContext* context);
    ~MeasureObject() override;
    MeasureObject(const MeasureObject&) = delete;
    MeasureObject& operator=(const MeasureObject&) = delete;

    bool mouseOver(float x, float y, bool withEdges) override;
    void move(zorgx::Vec2<float> offset) override;
    void update(zorgx::Vec2<float> dataPoint) override;
    void render(zorgx::Graphics* graphics, zorgx::gui& gui) override;
    zorgx::Vec2<float> annotationDataPoint() override;
    std::shared_ptr<zorgx::Label> annotation() override;
    int type() override;
    int ID() override;
    void updateAppearance() override;

    // Rebuilds the label text from the measurands the appearance settings show.
    void updateText();
    const std::wstring& text() const { return text_; }

    // Label placement, implemented by the vertex objects.
    virtual void updateAnnotationLocation() = 0;
    virtual void initAnnotationLocation() = 0;
    virtual void updateRelativeLocation(zorgx::Vec2<float> windowPoint) = 0;

    ITransformContext* context() const { return context_; }
    // The context's DPI, asked anew on every call.
    float DPI() const;
    // Set by the object's creator right after construction, and by reading its JSON.
    void setType(int type) { type_ = type; }

    void setAnnotationVisible(bool visible) { annotationVisible_ = visible; }
    bool annotationVisible() const { return annotationVisible_; }
    zorgx::Vec2<float> annotationLocation() const { return annotationLocation_; }
    void setAnnotationLocation(zorgx::Vec2<float> location) { annotationLocation_ = location; }
    zorgx::Vec2<float> annotationOffset() const { return annotationOffset_; }

    // A label position moved into the view rectangle for the label's current size.
    zorgx::Vec2<float> clipLocation(zorgx::Vec2<float> windowPoint) const;
    // The rule behind clipLocation: a box of `size` at `point`, pushed inside `view`. A box
    // larger than the view goes to the left or top edge only when the point lies before it.
    static zorgx::Vec2<float> clipLocation(zorgx::Vec2<float> point, zorgx::Vec2<int> size,
                                           const zorgx::Rect& view);

    // True while the user drags the label of any object.
    static bool annotationIsDragging() { return annotationIsDragging_; }

    zorgx::Color lineColor() const { return lineColor_; }
    zorgx::Color edgeColor() const { return edgeColor_; }
    zorgx::Color edgeOverColor() const { return edgeOverColor_; }
    int edgeSize() const { return edgeSize_; }
    float lineWidth() const { return lineWidth_; }

    // Called by move() and update() with the object; the workspace installs them.
    Notification moveNotification;
    Notification updateNotification;

    // Counts every constructed object; the next object's ID. Starts at 0 with the process.
    static inline std::atomic<int> MeasureObjectCnt{0};

protected:
    ITransformContext* context_;
    int type_ = 0;
    int id_ = 0;
    std::wstring text_;
    zorgx::Color lineColor_{255, 255, 255, 255};
    zorgx::Color edgeColor_{255, 255, 255, 255};
    zorgx::Color edgeOverColor_{255, 255, 255, 255};
    int edgeSize_ = 0;
    float lineWidth_ = 1.0f;
    std::shared_ptr<zorgx::Label> annotation_;
    // Data offset of the label anchor from the first vertex.
    zorgx::Vec2<float> annotationOffset_{0, 0};
    zorgx::Vec2<float> annotationDataPoint_{0, 0};
    // Window point where the label was last placed.
    zorgx::Vec2<float> annotationLocation_{0, 0};
    bool annotationVisible_ = true;

    static inline bool annotationIsDragging_ = false;

    // Where the label belongs in data points before it has been placed in a view.
    virtual zorgx::Vec2<float> annotationAnchor() { return annotationDataPoint_; }

private:
    zorgx::Vec2<int> annotationSize() const;
    // Makes the kept label in `gui`, the live view's toolkit instance.
    void createAnnotation(zorgx::Graphics* graphics, zorgx::gui& gui);
    // Drops the kept label, taking it out of its toolkit's tree when that still holds it.
    void releaseAnnotation();
    // A label for this one drawing into a saved image or a recorded frame.
    void renderDetachedAnnotation(zorgx::Graphics* graphics, zorgx::gui& gui);

    // The toolkit instance the kept label was made in (not owned).
    const zorgx::gui* annotationToolkit_ = nullptr;
};

} // namespace Measure
