#pragma once

// A transform context for measurement objects and tools without a workspace, with a plain
// mapping of data to window points.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "measure/measure_object.h"
#include "measure/transform_context.h"

namespace measure_test {

// A transform context for objects and tools without a workspace: window = data x zoom +
// offset, a settable DPI, selection, picked object, view rectangle and label style. Drawing maps
// like the live view.
class FakeContext : public Measure::ITransformContext {
public:
    using Point = zorgx::Vec2<float>;

    Point WindowPointFromDataPoint(zorgx::Graphics*, Point p) override {
        return WindowPointFromDataPoint(p);
    }
    Point WindowPointFromDataPoint(Point p) override {
        return {p.x * zoom + offset.x, p.y * zoom + offset.y};
    }
    Point DataPointFromWindowPoint(Point q) override {
        return {(q.x - offset.x) / zoom, (q.y - offset.y) / zoom};
    }
    float DPI() override {
        ++dpiCalls;
        return dpi;
    }
    std::shared_ptr<Measure::IMeasureObject> pickedObject() override { return picked; }
    std::vector<std::shared_ptr<Measure::IMeasureObject>> selectedObjects() override {
        return selection;
    }
    bool isSelected(const Measure::IMeasureObject* object) override {
        return std::any_of(selection.begin(), selection.end(),
                           [object](const auto& o) { return o.get() == object; });
    }
    zorgx::Rect viewRectangle() override { return view; }
    std::weak_ptr<zorgx::Style> annotationStyle(zorgx::Graphics*, zorgx::gui&) override {
        return style;
    }
    std::wstring unit() override { return L"cm"; }
    float round(float value) override { return value; }
    std::string valueToString(float value) override {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
        return text;
    }
    bool drawsIntoLiveView(zorgx::Graphics*) override { return liveView; }

    float zoom = 1.0f;
    Point offset{0, 0};
    float dpi = 1.0f;
    int dpiCalls = 0;
    std::shared_ptr<Measure::IMeasureObject> picked;
    std::vector<std::shared_ptr<Measure::IMeasureObject>> selection;
    zorgx::Rect view{-100000, -100000, 100000, 100000};
    // Drawings count as live-view paints (kept labels) when set, else as off-screen ones.
    bool liveView = false;
    std::shared_ptr<zorgx::Style> style;
};

} // namespace measure_test
