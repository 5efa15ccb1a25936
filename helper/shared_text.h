#pragma once

// SharedText: a text that one thread sets while another copies it.

#include <mutex>
#include <string>
#include <utility>

namespace helper {

// A text set on one thread and read on another: both copy it under its own lock, held only for
// the copy, so a reader never sees a text half replaced. Reads as a std::wstring (a copy).
class SharedText {
public:
    SharedText(std::wstring text = {}) : text_(std::move(text)) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    SharedText& operator=(const std::wstring& text) {
        std::wstring copy = text; // allocates outside the lock
        std::lock_guard lock(mutex_);
        text_.swap(copy);
        return *this;
    }

    std::wstring get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    operator std::wstring() const { return get(); }

    friend bool operator==(const SharedText& a, const std::wstring& b) { return a.get() == b; }

private:
    mutable std::mutex mutex_;
    std::wstring text_;
};

} // namespace helper
