// The buffer pool between the streaming and the display side: the hand-over table, fallback to
// memory buffers, re-initialising, two threads at once, and the concurrent queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/pixmap.h"
#include "helper/buffer_collection.h"
#include "helper/concurrent_queue.h"
#include "log_capture.h"

namespace {

using app::BufferCollection;
using buffer_ptr = BufferCollection::buffer_ptr;

// An in-memory stand-in for a graphics pixel buffer that counts its locks.
class FakeBuffer : public zorgx::IImageBuffer {
public:
    // The byte store is stride x height, so every row, including its padding, can be written.
    FakeBuffer(char name, int width, int height, int stride, zorgx::PixelFormat format)
        : name(name), width_(width), height_(height), stride_(stride), format_(format),
          bytes(static_cast<std::size_t>(stride) * height) {}

    int stride() const override { return stride_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    zorgx::PixelFormat format() const override { return format_; }
    // Returns null while unlocked, so code that reads a buffer it has not locked gets null rather
    // than data.
    std::uint8_t* data() const override {
        return locked ? const_cast<std::uint8_t*>(bytes.data()) : nullptr;
    }
    // Throws on a second lock or when failLock is set. Only successful locks are counted in
    // lockCount.
    std::uint8_t* lock() override {
        if (locked) {
            throw std::runtime_error("already locked");
        }
        if (failLock) {
            throw std::runtime_error("glMapBuffer failed.");
        }
        locked = true;
        ++lockCount;
        return bytes.data();
    }
    // Throws when not locked. This lets the tests detect a buffer that the pool handed out
    // unlocked.
    void unlock() override {
        if (!locked) {
            throw std::runtime_error("not locked");
        }
        locked = false;
    }
    zorgx::Vec2<float> sizeF() const override { return {float(width_), float(height_)}; }

    char name;
    bool locked = false;
    // Set by Factory for the buffer at failLockAt, so the pool's first lock of that buffer throws.
    bool failLock = false;
    int lockCount = 0;

private:
    int width_, height_, stride_;
    zorgx::PixelFormat format_;
    std::vector<std::uint8_t> bytes;
};

// Makes the buffers X, Y, Z, ... and remembers the arguments it was called with.
struct Factory {
    // Keeps every buffer alive so tests can inspect its lock state. The next name is 'X' +
    // made.size(), so clearing this vector restarts the naming at 'X'.
    std::vector<std::shared_ptr<FakeBuffer>> made;
    // Reset after throwing, so only one call fails. The failing call adds nothing to made, so the
    // next buffer takes the letter the failed one would have had.
    int throwAt = -1;    // call index that throws
    int failLockAt = -1; // call index whose buffer fails to lock
    // Holds the arguments of the latest call: width, height, stride and the format as an int.
    std::vector<int> args;

    app::PixelBufferFactory function() {
        return [this](int w, int h, int s, zorgx::PixelFormat f) -> buffer_ptr {
            const int index = static_cast<int>(made.size());
            args = {w, h, s, static_cast<int>(f)};
            if (index == throwAt) {
                throwAt = -1;
                throw std::runtime_error("no GL context");
            }
            auto b = std::make_shared<FakeBuffer>(static_cast<char>('X' + index), w, h, s, f);
            b->failLock = index == failLockAt;
            made.push_back(b);
            return b;
        };
    }
};

// Returns '-' for null and the letter for a FakeBuffer. Any other buffer is treated as a memory
// buffer.
char name_of(const buffer_ptr& b) {
    if (!b) {
        return '-';
    }
    if (auto* fake = dynamic_cast<FakeBuffer*>(b.get())) {
        return fake->name;
    }
    return 'P'; // plain-memory fallback
}

// Producer step: fills the buffer it gets with the frame number; returns its name or '-'.
char produce(BufferCollection& pool, int frame) {
    // Stays '-' if updateBuffer never calls back. The check below ties its return value to whether
    // a buffer was actually filled.
    char got = '-';
    const bool ok = pool.updateBuffer([&](buffer_ptr& b) {
        got = name_of(b);
        // The first byte records the frame number, so the display side can tell which frame a
        // buffer carries.
        b->data()[0] = static_cast<std::uint8_t>(frame);
    });
    EXPECT_EQ(ok, got != '-');
    return got;
}

TEST(BufferCollection, HandOverTable) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(4, 2, 16, zorgx::PixelFormat::RGB32);
    // initialize asks the factory for three buffers and locks each of them once.
    ASSERT_EQ(factory.made.size(), 3u);
    EXPECT_EQ(factory.args, (std::vector<int>{4, 2, 16, 2}));
    for (const auto& b : factory.made) {
        EXPECT_TRUE(b->locked) << "pooled buffers stay locked";
        EXPECT_EQ(b->lockCount, 1);
    }

    buffer_ptr held;
    enum Op { Frame, Show, Release };
    // Model used by the steps. A Frame fills the next free buffer, which becomes current. The
    // previous current buffer becomes the displayable one. A displayable buffer that was never
    // shown goes back to the free queue. Show takes the displayable buffer and Release returns the
    // held one.
    const struct {
        Op op;
        char expected; // buffer filled or shown, '-' for none
        int frame;
    } steps[] = {
        {Frame, 'X', 1},                   // free Y Z, current X
        {Frame, 'Y', 2},                   // free Z, current Y, display X
        {Show, 'X', 1},                    // display side holds X (frame 1)
        {Frame, 'Z', 3},                   // free -, current Z, display Y
        {Frame, '-', 4},                   // no free buffer: dropped
        {Release, 'X', 0},                 // X back to the free queue
        {Frame, 'X', 5},                   // Y goes back to free, display Z
        {Show, 'Z', 3},                    // frame 2 (Y) was never shown
        {Release, 'Z', 0}, {Show, '-', 0}, // nothing new to show
        {Frame, 'Y', 6},                   // display X (frame 5)
        {Show, 'X', 5},
    };
    int index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (s.op) {
        case Frame:
            EXPECT_EQ(produce(pool, s.frame), s.expected);
            break;
        case Show: {
            buffer_ptr shown;
            const bool ok = pool.getDisplayBuffer(shown);
            EXPECT_EQ(ok, s.expected != '-');
            EXPECT_EQ(name_of(shown), s.expected);
            if (ok) {
                // As the live view does: unlock, upload, lock again.
                shown->unlock();
                shown->lock();
                EXPECT_EQ(shown->data()[0], s.frame);
                // Keeps the shown buffer out of the pool until a Release step hands it back.
                held = shown;
            }
            break;
        }
        case Release:
            EXPECT_EQ(name_of(held), s.expected);
            pool.releaseBuffer(held);
            held.reset();
            break;
        }
    }
    pool.release();
}

TEST(BufferCollection, FirstFrameBecomesDisplayableWithTheSecond) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::RGB32);
    buffer_ptr out;
    EXPECT_FALSE(pool.hasDisplayBuffer());
    EXPECT_EQ(produce(pool, 1), 'X');
    // After one frame nothing is displayable, because the only filled buffer is still the current
    // one.
    EXPECT_FALSE(pool.getDisplayBuffer(out));
    EXPECT_FALSE(out) << "untouched when there is nothing to show";
    EXPECT_FALSE(pool.hasDisplayBuffer());
    EXPECT_EQ(produce(pool, 2), 'Y');
    EXPECT_TRUE(pool.hasDisplayBuffer());
    ASSERT_TRUE(pool.getDisplayBuffer(out));
    EXPECT_EQ(name_of(out), 'X');
    // Taking the displayable buffer clears it, so the same frame cannot be shown twice.
    EXPECT_FALSE(pool.hasDisplayBuffer());
    pool.release();
}

// Frame 3 makes Y (frame 2) displayable and sends the unshown X back to free. The display side
// then sees frame 2, not frame 1.
TEST(BufferCollection, ThreeFramesWithoutRepaintLeaveTheSecond) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    EXPECT_EQ(produce(pool, 1), 'X');
    EXPECT_EQ(produce(pool, 2), 'Y');
    EXPECT_EQ(produce(pool, 3), 'Z');
    buffer_ptr out;
    ASSERT_TRUE(pool.getDisplayBuffer(out));
    EXPECT_EQ(name_of(out), 'Y');
    EXPECT_EQ(out->data()[0], 2);
    EXPECT_FALSE(pool.getDisplayBuffer(out)) << "exactly one displayable buffer";
    pool.release();
}

TEST(BufferCollection, NoFreeBufferSkipsTheFill) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    produce(pool, 1);
    produce(pool, 2);
    buffer_ptr held;
    ASSERT_TRUE(pool.getDisplayBuffer(held));
    // All three buffers are busy here, so neither updateBuffer nor getFreeBuffer can take one.
    produce(pool, 3); // X held, Y waiting, Z current
    bool called = false;
    // With no free buffer, updateBuffer returns false without calling the callback.
    EXPECT_FALSE(pool.updateBuffer([&](buffer_ptr&) { called = true; }));
    EXPECT_FALSE(called);
    buffer_ptr none;
    EXPECT_FALSE(pool.getFreeBuffer(none));
    EXPECT_FALSE(none);
    pool.release();
}

TEST(BufferCollection, NullReleaseChangesNothing) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    // Releasing null must neither add a buffer to the free queue nor disturb the current or
    // displayable one.
    pool.releaseBuffer(nullptr);
    EXPECT_EQ(produce(pool, 1), 'X');
    EXPECT_EQ(produce(pool, 2), 'Y');
    EXPECT_EQ(produce(pool, 3), 'Z');
    EXPECT_EQ(produce(pool, 4), 'X'); // the recycled waiting buffer, not a fourth one
    pool.release();
}

// An exception from the fill callback is passed on. Yet the buffer it was given still becomes
// current, so the next frame makes X displayable.
TEST(BufferCollection, FillExceptionPassesAndBufferStillAdvances) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    EXPECT_THROW(pool.updateBuffer([](buffer_ptr&) { throw std::runtime_error("convert failed"); }),
                 std::runtime_error);
    EXPECT_EQ(produce(pool, 2), 'Y');
    buffer_ptr out;
    ASSERT_TRUE(pool.getDisplayBuffer(out));
    EXPECT_EQ(name_of(out), 'X');
    // Z is still free here, so the empty std::function is invoked and throws
    // std::bad_function_call.
    EXPECT_THROW(pool.updateBuffer({}), std::bad_function_call);
    pool.release();
}

// Counts the buffers of a pool: the display side keeps taking what it can until the
// producer finds no free buffer.
int count_buffers(BufferCollection& pool, std::vector<buffer_ptr>& held) {
    // Each pass takes one free buffer with getFreeBuffer, and the display side takes whatever
    // became displayable. b is overwritten each pass and the taken buffers are not returned, so
    // the loop ends once every buffer has been taken.
    int taken = 0;
    buffer_ptr b;
    while (pool.getFreeBuffer(b)) {
        ++taken;
        buffer_ptr shown;
        if (pool.getDisplayBuffer(shown)) {
            held.push_back(shown);
        }
    }
    return taken;
}

// Each case makes either a factory call throw or one buffer's lock fail. initialize must log an
// error, and the pool's total buffer count must equal the sum of the two expected columns.
TEST(BufferCollection, FallbackToMemoryBuffers) {
    const struct {
        const char* label;
        int throwAt;
        int failLockAt;
        int expectedPixelBuffers;
        int expectedMemoryBuffers;
    } cases[] = {
        {"first create throws", 0, -1, 0, 3},
        {"first lock throws", -1, 0, 0, 3},
        {"second create throws", 1, -1, 1, 3},
        {"third lock throws", -1, 2, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Factory factory;
        factory.throwAt = c.throwAt;
        factory.failLockAt = c.failLockAt;
        BufferCollection pool(factory.function());
        LogCapture log;
        pool.initialize(3, 2, 12, zorgx::PixelFormat::RGB24);
        // rfind with position 0 is a prefix test: the log must start with this error text.
        EXPECT_EQ(log.text().rfind("error|BufferCollection::initialize: ", 0), 0u) << log.text();

        std::vector<buffer_ptr> held;
        EXPECT_EQ(count_buffers(pool, held), c.expectedPixelBuffers + c.expectedMemoryBuffers);
        std::map<char, int> kinds;
        for (auto& b : held) {
            ++kinds[name_of(b)];
        }
        // The memory buffers match the requested format and are usable.
        buffer_ptr any;
        // Picks the last memory buffer that the display side received, to check its shape.
        for (auto& b : held) {
            if (name_of(b) == 'P') {
                any = b;
            }
        }
        ASSERT_TRUE(any);
        EXPECT_EQ(any->width(), 3);
        EXPECT_EQ(any->height(), 2);
        EXPECT_EQ(any->stride(), 12);
        EXPECT_EQ(any->format(), zorgx::PixelFormat::RGB24);
        // The memory buffer returns data here without a lock call.
        ASSERT_NE(any->data(), nullptr);
        pool.release();
    }
}

TEST(BufferCollection, WithoutFactoryUsesMemoryBuffers) {
    BufferCollection pool;
    LogCapture log;
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO16);
    // A default-constructed pool has no factory. It logs exactly this line and uses memory
    // buffers.
    EXPECT_EQ(log.text(), "error|BufferCollection::initialize: no pixel buffer factory\n");
    EXPECT_EQ(produce(pool, 1), 'P');
    pool.release();
}

TEST(BufferCollection, ReinitializeReleasesOldBuffers) {
    Factory factory;
    BufferCollection pool(factory.function());
    pool.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    produce(pool, 1);
    produce(pool, 2);
    EXPECT_TRUE(pool.hasDisplayBuffer());
    // The weak_ptr observes X without keeping it alive.
    std::weak_ptr<FakeBuffer> old = factory.made[0];

    pool.initialize(4, 4, 16, zorgx::PixelFormat::MONO8);
    EXPECT_FALSE(pool.hasDisplayBuffer());
    // Drops the factory's references to the three old buffers. After this, only the pool could
    // keep X alive.
    factory.made.erase(factory.made.begin(), factory.made.begin() + 3);
    EXPECT_TRUE(old.expired()) << "the pool holds no old buffer";
    EXPECT_EQ(produce(pool, 3), '[') << "the first new buffer ('X' + 3)";
    buffer_ptr out;
    // Re-initialising clears the displayable buffer. Frame 3, though filled, is only current.
    EXPECT_FALSE(pool.getDisplayBuffer(out)) << "no frame of the old format can be shown";
    pool.release();
}

TEST(BufferCollection, EmptyAndReleasedPools) {
    BufferCollection pool;
    buffer_ptr out;
    pool.release(); // harmless when empty
    EXPECT_FALSE(pool.getDisplayBuffer(out));
    EXPECT_FALSE(pool.hasDisplayBuffer());
    EXPECT_FALSE(pool.getFreeBuffer(out));
    // FAIL inside the callback would report a failure if the pool called it on an empty pool.
    EXPECT_FALSE(pool.updateBuffer([](buffer_ptr&) { FAIL(); }));

    Factory factory;
    BufferCollection used(factory.function());
    used.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    produce(used, 1);
    produce(used, 2);
    buffer_ptr held;
    ASSERT_TRUE(used.getDisplayBuffer(held));
    used.release();
    EXPECT_FALSE(used.hasDisplayBuffer());
    EXPECT_FALSE(used.updateBuffer([](buffer_ptr&) { FAIL(); }));
    used.releaseBuffer(held); // a late return after release is dropped
    // The late return is not added back to the released pool.
    EXPECT_FALSE(used.getFreeBuffer(out));
    held.reset();
    // Clearing made restarts the factory's naming, so the first buffer after re-initialising is
    // 'X' again.
    factory.made.clear();
    used.initialize(2, 2, 8, zorgx::PixelFormat::MONO8);
    EXPECT_EQ(produce(used, 3), 'X');
    used.release();
}

// A producer and a display thread hand buffers back and forth: the display side never
// gets a buffer the producer is filling, and frames are shown in order, each at most once.
TEST(BufferCollection, ConcurrentProducerAndDisplay) {
    Factory factory;
    BufferCollection pool(factory.function());
    // Each buffer is 8 bytes, which holds the frame number twice. A frame read while it is being
    // written shows two different values.
    pool.initialize(8, 1, 8, zorgx::PixelFormat::MONO8);

    constexpr int frames = 20000;
    std::atomic<bool> producing{true};
    std::atomic<int> errors{0};
    std::thread producer([&] {
        for (int frame = 1; frame <= frames; ++frame) {
            // updateBuffer drops frames when no buffer is free, so not every frame reaches the
            // display thread.
            pool.updateBuffer([&](buffer_ptr& b) {
                auto* fake = static_cast<FakeBuffer*>(b.get());
                // Pooled buffers stay locked. An unlocked one here is a buffer the display thread
                // is still working on.
                if (!fake->locked) {
                    ++errors; // the display side holds it
                }
                std::memcpy(b->data(), &frame, 4);
                std::memcpy(b->data() + 4, &frame, 4);
            });
        }
        producing = false;
    });

    int shown = 0;
    int last = -1;
    // Runs until the producer has finished and nothing displayable is left, so the last frame is
    // also drained. It spins without waiting when no buffer is ready.
    while (producing || pool.hasDisplayBuffer()) {
        buffer_ptr b;
        if (!pool.getDisplayBuffer(b)) {
            continue;
        }
        // The same unlock and lock round trip as the live view. During it, the producer must not
        // be given this buffer.
        b->unlock();
        auto* fake = static_cast<FakeBuffer*>(b.get());
        fake->lock();
        int first = 0, second = 0;
        std::memcpy(&first, b->data(), 4);
        std::memcpy(&second, b->data() + 4, 4);
        if (first != second) {
            ++errors; // torn frame
        }
        if (first <= last) {
            ++errors; // shown twice or out of order
        }
        last = first;
        ++shown;
        pool.releaseBuffer(b);
    }
    producer.join();
    EXPECT_EQ(errors, 0);
    EXPECT_GT(shown, 0);
    pool.release();
}

TEST(ConcurrentQueue, FifoAndClear) {
    helper::concurrent_queue<int> queue;
    int out = -1;
    EXPECT_FALSE(queue.try_dequeue(out));
    // A failed try_dequeue leaves out unchanged.
    EXPECT_EQ(out, -1);
    for (int i = 1; i <= 3; ++i) {
        queue.enqueue(i);
    }
    ASSERT_TRUE(queue.try_dequeue(out));
    EXPECT_EQ(out, 1);
    // A value enqueued after a dequeue lines up behind the values still queued.
    queue.enqueue(4);
    std::vector<int> rest;
    while (queue.try_dequeue(out)) {
        rest.push_back(out);
    }
    EXPECT_EQ(rest, (std::vector<int>{2, 3, 4}));
    queue.enqueue(5);
    queue.clear();
    EXPECT_FALSE(queue.try_dequeue(out));
}

// Four threads each enqueue 1000 distinct values, covering 0 to 3999. Every value must come out
// exactly once, so nothing is lost or duplicated by concurrent enqueues.
TEST(ConcurrentQueue, ManyProducers) {
    helper::concurrent_queue<int> queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                queue.enqueue(t * 1000 + i);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::vector<int> seen(4000, 0);
    int out;
    int count = 0;
    while (queue.try_dequeue(out)) {
        ++seen[out];
        ++count;
    }
    EXPECT_EQ(count, 4000);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 4000);
}

} // namespace
