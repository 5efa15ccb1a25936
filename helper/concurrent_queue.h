#pragma once

// concurrent_queue: a small FIFO under one lock; the display buffer pool keeps its free buffers
// in one.

#include <deque>
#include <mutex>

namespace helper {

// A small FIFO whose every operation runs under one lock.
template <typename T>
class concurrent_queue {
public:
    void enqueue(const T& value) {
        std::lock_guard lock(mutex);
        items.push_back(value);
    }

    // False when empty; otherwise moves the oldest element into `out`.
    bool try_dequeue(T& out) {
        std::lock_guard lock(mutex);
        if (items.empty()) {
            return false;
        }
        out = items.front();
        items.pop_front();
        return true;
    }

    void clear() {
        std::lock_guard lock(mutex);
        items.clear();
    }

private:
    std::deque<T> items; // front = oldest
    std::mutex mutex;    // guards items
};

} // namespace helper
