// The video file that encodes on a thread of its own: order, times and pixels reach the wrapped
// file, a slow encoder never holds the caller (frames are dropped instead), and the wrapped
// file's failures come back to the caller.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugins/recording/background_avi_file.h"
#include "recording_fakes.h"

namespace {

using avi_writer::BackgroundAviFile;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A fake file that notes the thread it is called on and can be held inside addFrame.
struct GatedFile : recording_test::FakeAviFile {
    // Every addFrame call is logged with its thread and announced before it blocks on the gate, so
    // waitForCalls also counts calls that are still held.
    GatedFile(int w, int h) : FakeAviFile(w, h) {}
    void addFrame(unsigned char* data, int w, int h, int stride, nanoseconds time) override {
        std::unique_lock lock(mutex);
        callers.push_back(std::this_thread::get_id());
        entered.notify_all();
        // The lock is dropped before the base call so that release and waitForCalls can take the
        // mutex while a frame is being stored.
        opened.wait(lock, [this] { return open; });
        lock.unlock();
        FakeAviFile::addFrame(data, w, h, stride, time);
    }
    // Opens the gate for good: no code here sets open back to false, so every held and later
    // addFrame goes on.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    // Returns once at least n addFrame calls have started, whether or not the gate has let them
    // through yet.
    void waitForCalls(std::size_t n) {
        std::unique_lock lock(mutex);
        entered.wait(lock, [&] { return callers.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable opened;
    std::condition_variable entered;
    // Starts open, so frames pass straight through unless a test closes the gate before the first
    // frame arrives.
    bool open = true;
    std::vector<std::thread::id> callers;
};

// A 4 x 2 frame whose bytes are `first`, first + 1, ..., with two bytes of padding a row.
struct SmallFrame {
    // Each row holds 16 pixel bytes (4 pixels of 4 bytes) and then 2 padding bytes that keep 0xEE;
    // with first = 200, row 0 is 200..215 at offsets 0..15 and row 1 is 216..231 at offsets
    // 18..33.
    explicit SmallFrame(std::uint8_t first) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 16; ++x) {
                bytes[static_cast<std::size_t>(y) * 18 + x] =
                    static_cast<std::uint8_t>(first + y * 16 + x);
            }
        }
    }
    void addTo(avi_writer::IAviFile& file, nanoseconds time) {
        file.addFrame(bytes.data(), 4, 2, 18, time);
    }
    // 36 bytes = 2 rows times an 18-byte stride.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(36, 0xEE);
};

TEST(BackgroundAviFile, FramesReachTheFileInOrderOnAnotherThread) {
    auto inner = std::make_shared<GatedFile>(4, 2);
    {
        // The last argument is the buffer count, the same role that `buffers` has in the test
        // below.
        BackgroundAviFile file(inner, 4, 2, 3);
        for (int i = 0; i < 3; ++i) {
            SmallFrame(static_cast<std::uint8_t>(i * 40)).addTo(file, milliseconds(100 * i));
            // Waiting until each call has reached the file before adding the next frame means no
            // frame is dropped, so exactly four frames are expected.
            inner->waitForCalls(static_cast<std::size_t>(i) + 1);
        }
        // Added without waiting, so close must still write this frame before it closes the file.
        SmallFrame(200).addTo(file, milliseconds(700));
        file.close();
        EXPECT_EQ(inner->closes, 1) << "closed after the waiting frames were written";
        EXPECT_EQ(file.framesDropped(), 0);
        EXPECT_EQ(file.framesEncoded(), 4);
    }
    ASSERT_EQ(inner->frames.size(), 4u);
    const std::uint8_t firsts[] = {0, 40, 80, 200};
    const nanoseconds times[] = {milliseconds(0), milliseconds(100), milliseconds(200),
                                 milliseconds(700)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(inner->frames[i].firstPixel[0], firsts[i]);
        EXPECT_EQ(inner->frames[i].time, times[i]);
        EXPECT_EQ(inner->frames[i].stride, 16) << "rows are handed on without padding";
    }
    // The last frame's rows, padding left out.
    std::vector<std::uint8_t> expected;
    // 32 bytes, 200..231: the 16 pixel bytes of each row, without the two 0xEE padding bytes.
    for (int k = 0; k < 32; ++k) {
        expected.push_back(static_cast<std::uint8_t>(200 + k));
    }
    EXPECT_EQ(inner->lastPixels, expected);
    for (const auto& caller : inner->callers) {
        EXPECT_NE(caller, std::this_thread::get_id());
    }
    EXPECT_EQ(inner->closes, 1) << "the destructor closes nothing more";
}

// While the encoder is held, the caller goes on: as many frames as there are buffers wait, the
// rest are dropped, and nothing the caller did waited for the encoder.
TEST(BackgroundAviFile, SlowEncoderDropsFramesInsteadOfHoldingTheCaller) {
    constexpr std::size_t buffers = 4;
    auto inner = std::make_shared<GatedFile>(4, 2);
    // With the gate shut, none of the ten frames can finish encoding: four are kept and 10 - 4 = 6
    // are dropped.
    inner->open = false;
    BackgroundAviFile file(inner, 4, 2, buffers);
    for (int i = 0; i < 10; ++i) {
        SmallFrame(static_cast<std::uint8_t>(i)).addTo(file, milliseconds(33 * i));
    }
    EXPECT_EQ(file.framesDropped(), 6);
    inner->release();
    file.close();
    ASSERT_EQ(inner->frames.size(), buffers);
    for (std::size_t i = 0; i < buffers; ++i) {
        // First pixels 0..3 show that the kept frames are the earliest ones and that later frames
        // were dropped.
        EXPECT_EQ(inner->frames[i].firstPixel[0], i) << "the first frames, in order";
    }
}

TEST(BackgroundAviFile, FailureOfTheFileReachesTheCallerAndClose) {
    auto inner = std::make_shared<recording_test::FakeAviFile>(4, 2);
    // The failure happens on the worker thread, so it surfaces on some later addFrame; the loop
    // retries up to 200 times with 1 ms pauses until it does.
    inner->failAtFrame = 1;
    BackgroundAviFile file(inner, 4, 2, 2);
    std::string failure;
    for (int i = 0; i < 200 && failure.empty(); ++i) {
        try {
            SmallFrame(1).addTo(file, milliseconds(i));
        } catch (const avi_writer::WriteError& e) {
            failure = e.what();
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(failure, "Failed to write frame: No space left on device");
    // close throws the stored failure, but it still closes the file it wraps exactly once.
    EXPECT_THROW(file.close(), avi_writer::WriteError);
    EXPECT_EQ(inner->closes, 1) << "the file is finished as far as it goes";
    EXPECT_NO_THROW(file.close());
    EXPECT_EQ(inner->frames.size(), 1u);
}

TEST(BackgroundAviFile, WrongSizeAndClosedFileAreRefusedAtOnce) {
    auto inner = std::make_shared<recording_test::FakeAviFile>(4, 2);
    BackgroundAviFile file(inner, 4, 2);
    std::vector<std::uint8_t> bytes(64, 1);
    try {
        // A width of 3 against the 4 x 2 file is refused at once, in the caller's thread, and
        // never reaches the wrapped file.
        file.addFrame(bytes.data(), 3, 2, 12, nanoseconds(0));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Wrong image size.");
    }
    file.close();
    EXPECT_TRUE(inner->frames.empty());
    // After close, any further frame is refused with WriteError.
    EXPECT_THROW(file.addFrame(bytes.data(), 4, 2, 16, nanoseconds(0)), avi_writer::WriteError);
}

TEST(BackgroundAviFile, DestructorWritesTheWaitingFramesAndCloses) {
    auto inner = std::make_shared<GatedFile>(4, 2);
    inner->open = false;
    {
        BackgroundAviFile file(inner, 4, 2, 3);
        for (int i = 0; i < 3; ++i) {
            SmallFrame(static_cast<std::uint8_t>(i)).addTo(file, milliseconds(i));
        }
        // The gate opens just before the destructor runs, so the destructor must write all three
        // waiting frames and then close the file once.
        inner->release();
    }
    EXPECT_EQ(inner->frames.size(), 3u);
    EXPECT_EQ(inner->closes, 1);
}

} // namespace
