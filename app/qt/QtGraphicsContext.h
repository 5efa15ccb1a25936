#pragma once

// The graphics context of the Qt views, over a widget on screen or over caller memory, and the
// table from Qt keys to the drawing layer's key codes.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QImage>
#include <QPainter>

#include "zorgx/graphics.h"
#include "zorgx/graphics_context.h"
#include "zorgx/keys.h"
#include "zorgx/mouse_event_queue.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace app::QtView {

// The zorgx::Keys code of a Qt key, or zorgx::no_key_code (240) for keys without one.
int convertKey(Qt::Key key);

// The graphics context of the Qt application, in two forms:
// - on screen, over a widget: the view feeds it the widget's mouse, wheel, resize and key
//   events; the size is the widget's in device pixels;
// - off screen, over caller memory: a QPainter paints into a QImage that wraps the memory
//   without copying it, for burning overlays into saved images and video frames.
// A context is used on one thread: the GUI thread for widgets, the calling thread for memory.
class QtGraphicsContext : public zorgx::graphics_context {
public:
    // Qt key value to key code, filled once before main and read-only afterwards. When a Qt key
    // comes twice in the table (Shift), its first pairing stays.
    static const std::map<int, int> QtKeyMap;

    // Whether the widget size is scaled by the device pixel ratio. By default true unless the
    // Qt application was made with high-DPI scaling disabled; the application may replace it.
    static std::function<bool()> highDpiScalingEnabled;

    // On-screen context over a widget (not owned).
    explicit QtGraphicsContext(QWidget* widget);
    // Off-screen context over caller memory, painting with the given painter (not owned) from
    // here on. Throws like PixelFormatToQImageFormat for formats QImage cannot hold.
    QtGraphicsContext(QPainter* painter, std::uint8_t* data, unsigned width, unsigned height,
                      unsigned bytesPerLine, zorgx::PixelFormat format, bool blueFirst);
    // Off-screen context with a painter of its own, so that each context (and each Graphics
    // over it) paints independently; safe on streaming and saving threads.
    QtGraphicsContext(std::uint8_t* data, unsigned width, unsigned height, unsigned bytesPerLine,
                      zorgx::PixelFormat format, bool blueFirst);
    ~QtGraphicsContext() override;
    QtGraphicsContext(const QtGraphicsContext&) = delete;
    QtGraphicsContext& operator=(const QtGraphicsContext&) = delete;

    // The painter drawing through this context (null for an on-screen context until begin).
    QPainter* painter() const { return painter_; }

    // Stores the painter and begins painting on the widget, or else on the off-screen image.
    bool begin(QPainter* painter);
    bool begin(std::uint8_t* data, unsigned width, unsigned height, unsigned bytesPerLine,
               zorgx::PixelFormat format, bool blueFirst) override;
    void end() override;

    int width() override;
    int height() override;

    // Keys above 510 read entry 511, keys of 0 or below entry 0.
    bool keyDown(int key) override;
    int keyHit(int key) override;
    void onKeyPress(int code) override;
    void onKeyReleased(int code) override;
    // Keys not in QtKeyMap are ignored. Auto-repeated events count like any other.
    void onKeyPress(QKeyEvent* event);
    void onKeyReleased(QKeyEvent* event);
    // Left and middle buttons have their own fields; every other button counts as right. A
    // press, a release and a move are each recorded for the toolkit's next update with the
    // state they leave (a press or release where the last move put the mouse).
    void onMousePress(QMouseEvent* event);
    void onMouseReleased(QMouseEvent* event);
    void onMouseMove(int x, int y);
    void onMouseScroll(QWheelEvent* event);
    void onResize(int width, int height);

    // Also drops the mouse events that no update took during the frame.
    void update_events() override;
    zorgx::MouseState get_mouse_state() override { return mouseState_; }
    std::vector<zorgx::MouseState> take_mouse_events() override { return mouseEvents_.take(); }
    std::vector<zorgx::GfxMode> get_gfx_modes() override { return {}; }
    bool is_valid() override { return true; }
    void initialize(int, int, bool, bool) override {}
    void terminate() override {}
    void swap_buffers(bool) override {}
    void set_title(const std::string&) override {}
    void set_window_pos(int, int) override {}
    void set_window_size(int, int) override {}

private:
    void setButton(QMouseEvent* event, std::int32_t state);
    // The widget's device pixel ratio when high-DPI scaling is on, else 1.
    double widgetScale() const;

    std::array<std::uint8_t, zorgx::key_code_count> keyStates_{};
    std::array<std::uint32_t, zorgx::key_code_count> keyHits_{};
    zorgx::MouseState mouseState_ = zorgx::MouseState::released();
    zorgx::MouseEventQueue mouseEvents_;
    QWidget* widget_ = nullptr;              // not owned
    std::unique_ptr<QImage> offscreenImage_; // wraps the caller's memory while painting
    std::uint8_t* data_ = nullptr;           // last memory given to begin, not owned
    unsigned bytesPerLine_ = 0;
    bool blueFirst_ = false;
    std::unique_ptr<QPainter> ownPainter_; // only for the self-contained off-screen form
    QPainter* painter_ = nullptr;          // not owned (or ownPainter_)
};

// A Graphics that draws into caller memory with a QPainter of its own: the context owns the
// painter, the QPainter driver draws with it over the rectangle (0, 0, width, height). Painting
// ends when the Graphics is destroyed; the memory must outlive it. Each call makes independent
// objects, so it may be used on any thread (fonts the Graphics loads stay with it).
std::unique_ptr<zorgx::Graphics> createMemoryGraphics(std::uint8_t* data, unsigned width,
                                                      unsigned height, unsigned bytesPerLine,
                                                      zorgx::PixelFormat format, bool blueFirst);

} // namespace app::QtView
