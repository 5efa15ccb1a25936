// The timed messages of a live view: the queue any thread adds to, and their painting in the
// view's top-right corner, stacked, fading and sliding up as the oldest go.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/vec2.h"

namespace zorgx {
class Graphics;
class ImageFont;
class Label;
} // namespace zorgx

namespace app {

class LiveViewMessages {
public:
    struct Message {
        std::wstring text; // may hold line breaks
        std::int64_t time; // milliseconds from which the message fades
    };

    static constexpr int maxMessages = 6;

    // Any thread: a message added at `now` (milliseconds). It shows for 500 ms, fades out over
    // 2500 ms; messages in a burst are staggered by 500 ms; at most six wait, the oldest goes.
    void add(const std::wstring& text, std::int64_t now);
    // A copy of the waiting messages, oldest first.
    std::vector<Message> pending();

    // GUI thread, inside the view's paint: each message in turn through `label` (the label's
    // style carries the alpha) with `font`, right-aligned in a view `viewWidth` wide, at `now`.
    // Drops the messages found expired.
    void paint(zorgx::Graphics& g, zorgx::Label& label, zorgx::ImageFont& font, float viewWidth,
               std::int64_t now);

    // The width of the label the messages are painted through, physical pixels.
    static constexpr int labelWidth = 256;

private:
    std::int32_t margin = 8;
    std::int64_t duration = 2500;
    // How far the messages still sit below their place after one above them went.
    float offset = 0.0f; // GUI thread only
    std::mutex mutex;    // guards messages
    std::vector<Message> messages;
};

} // namespace app
