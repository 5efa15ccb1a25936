#pragma once

// SharedValue: a value that one thread sets while another copies it; SharedText, the text form.

#include <mutex>
#include <string>
#include <utility>

namespace helper {

// A value set on one thread and read on another: both copy it under its own lock, held only for
// the copy, so a reader never sees a value half replaced (a text half written, a transform with
// the old rotation and the new flip). Reads as a T (a copy).
template <class T>
class SharedValue {
public:
    SharedValue(T value = {}) : value_(std::move(value)) {}
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    SharedValue& operator=(const T& value) {
        T copy = value; // allocates outside the lock
        {
            std::lock_guard lock(mutex_);
            std::swap(value_, copy);
        }
        return *this; // the old value is released outside the lock
    }

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    operator T() const { return get(); }

    // Changes part of the value in one step: `change` gets it by reference under the lock.
    template <class Change>
    void update(Change&& change) {
        std::lock_guard lock(mutex_);
        change(value_);
    }

    friend bool operator==(const SharedValue& a, const T& b) { return a.get() == b; }

private:
    mutable std::mutex mutex_;
    T value_;
};

using SharedText = SharedValue<std::wstring>;

} // namespace helper
