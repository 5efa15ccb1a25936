// The Qt graphics context: the key table, painting into a widget or into memory, the size in
// device pixels, and the keys, mouse events and wheel state fed in by the views.

#include "app/qt/QtGraphicsContext.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "app/qt/QtGraphics.h"

namespace app::QtView {

namespace {

using namespace zorgx;

// Qt keys and their codes, in table order; a key met again keeps its first code.
std::map<int, int> make_key_map() {
    // Maps Qt key values to the drawing layer's key codes and gives the drawing layer a painting
    // surface in one of two forms: a widget, painted with a QPainter handed to begin(QPainter*),
    // or caller memory wrapped in a QImage that the painter draws into without a copy. Key
    // handlers turn presses and releases into per-code down states and release counts. Mouse
    // handlers push snapshots of the shared mouse state into a queue. update_events, run once per
    // frame, clears the release counts, the wheel value and any queued mouse events. Painting runs
    // from begin to end, or to destruction, which also ends it.
    const std::initializer_list<std::pair<int, int>> table = {
        {Qt::Key_unknown, KEY_RESERVED},
        {Qt::Key_Escape, KEY_ESC},
        {Qt::Key_1, KEY_NUM_1},
        {Qt::Key_2, KEY_NUM_2},
        {Qt::Key_3, KEY_NUM_3},
        {Qt::Key_4, KEY_NUM_4},
        {Qt::Key_5, KEY_NUM_5},
        {Qt::Key_6, KEY_NUM_6},
        {Qt::Key_7, KEY_NUM_7},
        {Qt::Key_8, KEY_NUM_8},
        {Qt::Key_9, KEY_NUM_9},
        {Qt::Key_0, KEY_NUM_0},
        {Qt::Key_Minus, KEY_MINUS},
        {Qt::Key_Equal, KEY_EQUAL},
        {Qt::Key_Backspace, KEY_BACKSPACE},
        {Qt::Key_Tab, KEY_TAB},
        {Qt::Key_Q, KEY_Q},
        {Qt::Key_W, KEY_W},
        {Qt::Key_E, KEY_E},
        {Qt::Key_R, KEY_R},
        {Qt::Key_T, KEY_T},
        {Qt::Key_Y, KEY_Y},
        {Qt::Key_U, KEY_U},
        {Qt::Key_I, KEY_I},
        {Qt::Key_O, KEY_O},
        {Qt::Key_P, KEY_P},
        {Qt::Key_BracketLeft, KEY_LEFTBRACE},
        {Qt::Key_BracketRight, KEY_RIGHTBRACE},
        {Qt::Key_Enter, KEY_ENTER},
        {Qt::Key_Return, KEY_ENTER},
        {Qt::Key_Control, KEY_LEFTCTRL},
        {Qt::Key_A, KEY_A},
        {Qt::Key_S, KEY_S},
        {Qt::Key_D, KEY_D},
        {Qt::Key_F, KEY_F},
        {Qt::Key_G, KEY_G},
        {Qt::Key_H, KEY_H},
        {Qt::Key_J, KEY_J},
        {Qt::Key_K, KEY_K},
        {Qt::Key_L, KEY_L},
        {Qt::Key_Semicolon, KEY_SEMICOLON},
        {Qt::Key_Apostrophe, KEY_APOSTROPHE},
        {Qt::Key_Igrave, KEY_GRAVE},
        {Qt::Key_Shift, KEY_LEFTSHIFT},
        {Qt::Key_Backslash, KEY_BACKSLASH},
        {Qt::Key_Z, KEY_Z},
        {Qt::Key_X, KEY_X},
        {Qt::Key_C, KEY_C},
        {Qt::Key_V, KEY_V},
        {Qt::Key_B, KEY_B},
        {Qt::Key_N, KEY_N},
        {Qt::Key_M, KEY_M},
        {Qt::Key_Comma, KEY_COMMA},
        {Qt::Key_Period, KEY_DOT},
        {Qt::Key_Slash, KEY_SLASH},
        {Qt::Key_Shift, KEY_RIGHTSHIFT}, // Qt has one Shift key: this pairing never applies
        {Qt::Key_multiply, KEY_KPASTERISK},
        {Qt::Key_Alt, KEY_LEFTALT},
        {Qt::Key_Space, KEY_SPACE},
        {Qt::Key_CapsLock, KEY_CAPSLOCK},
        {Qt::Key_F1, KEY_F1},
        {Qt::Key_F2, KEY_F2},
        {Qt::Key_F3, KEY_F3},
        {Qt::Key_F4, KEY_F4},
        {Qt::Key_F5, KEY_F5},
        {Qt::Key_F6, KEY_F6},
        {Qt::Key_F7, KEY_F7},
        {Qt::Key_F8, KEY_F8},
        {Qt::Key_F9, KEY_F9},
        {Qt::Key_F10, KEY_F10},
        {Qt::Key_NumLock, KEY_NUMLOCK},
        {Qt::Key_ScrollLock, KEY_SCROLLLOCK},
        {Qt::Key_F11, KEY_F11},
        {Qt::Key_F12, KEY_F12},
        {Qt::Key_SysReq, KEY_SYSRQ},
        {Qt::Key_AltGr, KEY_RIGHTALT},
        {Qt::Key_Home, KEY_HOME},
        {Qt::Key_Up, KEY_UP},
        {Qt::Key_PageUp, KEY_PAGEUP},
        {Qt::Key_Left, KEY_LEFT},
        {Qt::Key_Right, KEY_RIGHT},
        {Qt::Key_End, KEY_END},
        {Qt::Key_Down, KEY_DOWN},
        {Qt::Key_PageDown, KEY_PAGEDOWN},
        {Qt::Key_Insert, KEY_INSERT},
        {Qt::Key_Delete, KEY_DELETE_},
        {Qt::Key_Pause, KEY_PAUSE},
        {Qt::Key_F13, KEY_F13},
        {Qt::Key_F14, KEY_F14},
        {Qt::Key_F15, KEY_F15},
        {Qt::Key_F16, KEY_F16},
        {Qt::Key_F17, KEY_F17},
        {Qt::Key_F18, KEY_F18},
        {Qt::Key_F19, KEY_F19},
        {Qt::Key_F20, KEY_F20},
        {Qt::Key_F21, KEY_F21},
        {Qt::Key_F22, KEY_F22},
        {Qt::Key_F23, KEY_F23},
        {Qt::Key_F24, KEY_F24},
    };
    // The std::map keeps the Qt keys sorted for logarithmic lookup. Different Qt keys may share a
    // code, as Key_Enter and Key_Return both give KEY_ENTER.
    std::map<int, int> map;
    for (const auto& [qtKey, code] : table) {
        map.emplace(qtKey, code); // emplace keeps the first pairing
    }
    return map;
}

// Reads clamp rather than reject, so any int maps to an array slot: with key_code_count 512, -5
// reads slot 0 and 9000 reads slot 511.
std::size_t key_index(int key) {
    return static_cast<std::size_t>(std::clamp(key, 0, key_code_count - 1));
}

// Writes, unlike reads, drop codes outside the arrays instead of clamping them, so a stray code
// never changes the first or last slot.
bool valid_code(int code) {
    return code >= 0 && code < key_code_count;
}

} // namespace

// Built during static initialisation of this file, before any handler or convertKey can look a key
// up.
const std::map<int, int> QtGraphicsContext::QtKeyMap = make_key_map();

// The attribute is read on each call, not once, so the result follows the application's current
// setting. widgetScale checks that a replacement callable is not empty before calling it.
std::function<bool()> QtGraphicsContext::highDpiScalingEnabled = [] {
    return !QCoreApplication::testAttribute(Qt::AA_DisableHighDpiScaling);
};

// Example: Qt::Key_A gives KEY_A, and a Qt key absent from the table gives no_key_code.
int convertKey(Qt::Key key) {
    const auto it = QtGraphicsContext::QtKeyMap.find(key);
    return it == QtGraphicsContext::QtKeyMap.end() ? no_key_code : it->second;
}

// painter_ stays null here, and width and height come from the widget, until begin(QPainter*)
// supplies a painter.
QtGraphicsContext::QtGraphicsContext(QWidget* widget) : widget_(widget) {}

QtGraphicsContext::QtGraphicsContext(QPainter* painter, std::uint8_t* data, unsigned width,
                                     unsigned height, unsigned bytesPerLine,
                                     zorgx::PixelFormat format, bool blueFirst)
    : painter_(painter) {
    // painter_ is already set by the initialiser, so this begin can start painting at once; its
    // result is not kept.
    begin(data, width, height, bytesPerLine, format, blueFirst);
}

// ownPainter_ is declared before painter_, so it is built first and painter_ receives a live
// pointer. Reordering those members would leave painter_ null.
QtGraphicsContext::QtGraphicsContext(std::uint8_t* data, unsigned width, unsigned height,
                                     unsigned bytesPerLine, zorgx::PixelFormat format,
                                     bool blueFirst)
    : ownPainter_(std::make_unique<QPainter>()), painter_(ownPainter_.get()) {
    begin(data, width, height, bytesPerLine, format, blueFirst);
}

// The painter is ended before the image it draws on is released. ownPainter_, if any, is destroyed
// only after this body has run.
QtGraphicsContext::~QtGraphicsContext() {
    if (painter_ && painter_->isActive()) {
        painter_->end();
    }
    offscreenImage_.reset();
}

// A widget takes precedence over an off-screen image. The result is QPainter::begin's, and it is
// false when there is neither a widget nor an image.
bool QtGraphicsContext::begin(QPainter* painter) {
    painter_ = painter;
    if (widget_) {
        return painter_->begin(widget_);
    }
    if (offscreenImage_) {
        return painter_->begin(offscreenImage_.get());
    }
    return false;
}

bool QtGraphicsContext::begin(std::uint8_t* data, unsigned width, unsigned height,
                              unsigned bytesPerLine, zorgx::PixelFormat format, bool blueFirst) {
    data_ = data;
    bytesPerLine_ = bytesPerLine;
    blueFirst_ = blueFirst;
    // The format is converted before the current painting is ended, so a conversion that throws
    // leaves the old image and painter as they were.
    const QImage::Format qformat = PixelFormatToQImageFormat(format, blueFirst);
    // An active painter must be ended before the assignment below destroys the image it draws on.
    if (painter_ && painter_->isActive()) {
        painter_->end();
    }
    // QImage wraps data without copying, so the memory must stay valid and unchanged in size until
    // end or the next begin.
    offscreenImage_ =
        std::make_unique<QImage>(data, static_cast<int>(width), static_cast<int>(height),
                                 static_cast<int>(bytesPerLine), qformat);
    return painter_ && painter_->begin(offscreenImage_.get());
}

// After end, an off-screen context reports a width and height of 0 until begin is called again.
void QtGraphicsContext::end() {
    if (painter_ && painter_->isActive()) {
        painter_->end();
    }
    offscreenImage_.reset();
}

// It is called only from width and height, and only after they have checked that widget_ is set.
double QtGraphicsContext::widgetScale() const {
    return highDpiScalingEnabled && highDpiScalingEnabled() ? widget_->devicePixelRatioF() : 1.0;
}

int QtGraphicsContext::width() {
    if (widget_) {
        // The result is truncated. A widget 801 pixels wide at ratio 1.25 gives 1001.25, which
        // becomes 1001.
        return static_cast<int>(widgetScale() * widget_->width());
    }
    return offscreenImage_ ? offscreenImage_->width() : 0;
}

int QtGraphicsContext::height() {
    if (widget_) {
        return static_cast<int>(widgetScale() * widget_->height());
    }
    return offscreenImage_ ? offscreenImage_->height() : 0;
}

bool QtGraphicsContext::keyDown(int key) {
    return keyStates_[key_index(key)] != 0;
}

// Counts the releases since the last update_events. A press and release done twice in one frame
// gives 2.
int QtGraphicsContext::keyHit(int key) {
    return static_cast<int>(keyHits_[key_index(key)]);
}

void QtGraphicsContext::onKeyPress(int code) {
    if (valid_code(code)) {
        keyStates_[static_cast<std::size_t>(code)] = 1;
    }
}

// A release clears the down state and counts one hit. A press alone adds no hit, and neither does
// a release of a key that was never pressed.
void QtGraphicsContext::onKeyReleased(int code) {
    if (!valid_code(code)) {
        return;
    }
    keyStates_[static_cast<std::size_t>(code)] = 0;
    ++keyHits_[static_cast<std::size_t>(code)];
}

// A key is looked up by the event's Qt value. Enter and Return both give KEY_ENTER, so holding
// either one shows the code as down.
void QtGraphicsContext::onKeyPress(QKeyEvent* event) {
    const auto it = QtKeyMap.find(event->key());
    if (it != QtKeyMap.end()) {
        onKeyPress(it->second);
    }
}

void QtGraphicsContext::onKeyReleased(QKeyEvent* event) {
    const auto it = QtKeyMap.find(event->key());
    if (it != QtKeyMap.end()) {
        onKeyReleased(it->second);
    }
}

// Any button other than left or middle, including an event that carries no button, writes the
// right field.
void QtGraphicsContext::setButton(QMouseEvent* event, std::int32_t state) {
    switch (event->button()) {
    case Qt::LeftButton:
        mouseState_.left = state;
        break;
    case Qt::MiddleButton:
        mouseState_.middle = state;
        break;
    default:
        mouseState_.right = state;
        break;
    }
}

void QtGraphicsContext::onMousePress(QMouseEvent* event) {
    setButton(event, 0);
    // The snapshot carries the position from the last onMouseMove, because press events do not
    // update x or y.
    mouseEvents_.push(mouseState_);
}

void QtGraphicsContext::onMouseReleased(QMouseEvent* event) {
    setButton(event, 1);
    mouseEvents_.push(mouseState_);
}

void QtGraphicsContext::onMouseMove(int x, int y) {
    mouseState_.x = x;
    mouseState_.y = y;
    mouseEvents_.push(mouseState_);
}

void QtGraphicsContext::onMouseScroll(QWheelEvent* event) {
    // The wheel value is overwritten, not summed. Two events of 120 and -120 in one frame leave
    // -120 until update_events sets it back to 0.
    mouseState_.wheel = static_cast<float>(event->angleDelta().y());
}

void QtGraphicsContext::onResize(int width, int height) {
    // With no resize callback set, resizes are ignored.
    if (resize_callback) {
        resize_callback(width, height);
    }
}

void QtGraphicsContext::update_events() {
    // keyStates_ is left alone, so a key held across frames stays down while its hit count starts
    // again from 0.
    keyHits_.fill(0);
    mouseState_.wheel = 0.0f;
    // A frame without a toolkit update (nothing on the view asked for one) leaves none of its
    // presses to a later update, where they would land on whatever stands there then.
    mouseEvents_.clear();
}

std::unique_ptr<zorgx::Graphics> createMemoryGraphics(std::uint8_t* data, unsigned width,
                                                      unsigned height, unsigned bytesPerLine,
                                                      zorgx::PixelFormat format, bool blueFirst) {
    // The context is created first, because its own painter, which is already painting into data,
    // is what the driver draws with. The rectangle covers the whole buffer.
    auto context =
        std::make_shared<QtGraphicsContext>(data, width, height, bytesPerLine, format, blueFirst);
    auto driver = std::make_shared<QtGraphicsDriver>(
        context->painter(), QRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
    // The Graphics holds both shared objects, so the context, which owns the painter, lives as
    // long as the driver that uses it.
    return std::make_unique<zorgx::Graphics>(std::move(driver), std::move(context));
}

} // namespace app::QtView
