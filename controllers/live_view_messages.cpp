// The timed messages of a live view: the queue and their painting in the top-right corner.

#include "controllers/live_view_messages.h"

#include <algorithm>

#include "zorgx/font.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/label.h"

namespace app {

void LiveViewMessages::add(const std::wstring& text, std::int64_t now) {
    // Any thread may add, so the queue is locked.
    std::lock_guard lock(mutex);
    const std::int64_t count = static_cast<std::int64_t>(messages.size());
    // The start is staggered by the number already waiting. With an empty queue it is now+500,
    // with one waiting also now+500, and with two waiting now+1000.
    const std::int64_t time = count == 0 ? now + 500 : now + 500 * count;
    // At six waiting, the oldest is dropped before the new one is appended, so the queue never
    // exceeds six.
    if (count >= maxMessages) {
        messages.erase(messages.begin());
    }
    messages.push_back({text, time});
}

std::vector<LiveViewMessages::Message> LiveViewMessages::pending() {
    std::lock_guard lock(mutex);
    // Returns a copy, so paint measures and draws without holding the lock.
    return messages;
}

void LiveViewMessages::paint(zorgx::Graphics& g, zorgx::Label& label, zorgx::ImageFont& font,
                             float viewWidth, std::int64_t now) {
    // Without a style there is nothing to carry the alpha. Nothing is painted and nothing is
    // dropped.
    if (!label.style()) {
        return;
    }
    const std::vector<Message> shown = pending();
    if (shown.empty()) {
        return;
    }

    zorgx::Style& style = *label.style();
    const zorgx::Rect insets = style.content_offsets();
    // The style's content offsets, added to the measured text, give the label's outer size.
    const int horizontal = insets.right - insets.left;
    const int vertical = insets.bottom - insets.top;

    std::vector<Message> expired;
    // Each message sits below the one before it, whatever their line counts.
    float stacked = 0.0f;
    for (const Message& message : shown) {
        std::vector<std::wstring> lines;
        // Text is wrapped to the label width minus the horizontal insets. The line split it
        // returns is not used further.
        const zorgx::Vec2<float> text = font.measureText(
            g.driver().get(), message.text, labelWidth - horizontal,
            zorgx::HorizontalTextAlignment::Right, zorgx::VerticalTextAlignment::Top, lines);
        const float w = text.x + static_cast<float>(horizontal);
        const float h = text.y + static_cast<float>(vertical);
        const std::int64_t age = now - message.time;
        // The offset becomes this message's height plus margin, so the messages below start that
        // far lower.
        if (age > duration) {
            // The messages below slide up into its place over the next paints.
            offset = static_cast<float>(margin) + h;
            expired.push_back(message);
            continue;
        }
        // A negative age is the 500 ms hold at full alpha. An age of 1250 of 2500 gives 0.5.
        const float alpha =
            age <= 0 ? 1.0f : 1.0f - static_cast<float>(age) / static_cast<float>(duration);
        if (alpha > 0.0f) {
            label.set_text(message.text);
            style.alpha = alpha;
            label.set_size({static_cast<int>(w), static_cast<int>(h)});
            const float m = static_cast<float>(margin);
            label.set_position(static_cast<int>(viewWidth - (w + m)),
                               static_cast<int>(m + offset + stacked));
            label.render_control(g);
        }
        // Space is reserved even for a message not drawn at alpha 0, where the age equals the
        // duration.
        stacked += h + static_cast<float>(margin);
    }
    if (offset > 0.0f) {
        // Shrinks per paint, not per millisecond: 58 becomes about 38.7, then about 25.8,
        // approaching zero.
        offset /= 1.5f;
    }

    if (expired.empty()) {
        return;
    }
    // Only the messages found expired go; messages added meanwhile stay.
    std::lock_guard lock(mutex);
    for (const Message& gone : expired) {
        const auto found = std::find_if(messages.begin(), messages.end(), [&](const Message& m) {
            return m.time == gone.time && m.text == gone.text;
        });
        if (found != messages.end()) {
            messages.erase(found);
        }
    }
}

} // namespace app
