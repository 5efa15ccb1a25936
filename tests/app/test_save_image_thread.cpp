// The image-save worker: formats decoded back, quality, refused extensions and failed writes,
// the queue bound and draining at shut-down.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "app/save_image_thread.h"
#include "fifo_guard.h"
#include "file_size_limit.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "zorgx/image_file.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// 7x5 RGBA with distinct colours per pixel.
std::shared_ptr<ImageUtil::Image> test_image() {
    // Each pixel's red rises with x, green with y and blue falls with x, so no two pixels match:
    // at x = 6, y = 4 the pixel is red 216, green 240, blue 75, alpha 255.
    auto image = std::make_shared<ImageUtil::Image>(7, 5, zor_imagesource::image_type::RGB32);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            // Each RGB32 pixel takes four bytes, so a pixel's first byte is at y * stride() + x *
            // 4.
            std::uint8_t* p = image->pixels.data() + y * image->stride() + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 36);
            p[1] = static_cast<std::uint8_t>(y * 60);
            p[2] = static_cast<std::uint8_t>(255 - x * 30);
            p[3] = 255;
        }
    }
    return image;
}

// Largest difference of any red, green or blue value between the file and the image.
int max_difference(const fs::path& file, const ImageUtil::Image& image) {
    // The file is read back as BGRA, so red and blue sit at swapped places in the two buffers.
    const auto decoded = zorgx::decode_image_file_bgra(file);
    if (decoded.width != 7 || decoded.height != 5) {
        // 1000 exceeds any possible channel difference of 255, so a wrong size fails the exact
        // checks and the JPEG tolerance alike.
        return 1000;
    }
    int worst = 0;
    // The 35 pixels are walked as packed rows, four bytes each in both buffers, and alpha is never
    // compared.
    for (int i = 0; i < 7 * 5; ++i) {
        const std::uint8_t* rgba = image.pixels.data() + i * 4;
        const std::uint8_t* bgra = decoded.pixels.data() + i * 4;
        worst = std::max({worst, std::abs(rgba[0] - bgra[2]), std::abs(rgba[1] - bgra[1]),
                          std::abs(rgba[2] - bgra[0])});
    }
    return worst;
}

// Collects failure reports under a mutex, because the saver may call its error callback from its
// own worker thread.
struct Errors {
    std::mutex mutex;
    std::vector<app::ImageSaveFailure> failures;
    void operator()(const app::ImageSaveFailure& failure) {
        std::lock_guard lock(mutex);
        failures.push_back(failure);
    }
};

} // namespace

TEST(SaveImageThread, WritesEachFormatByExtension) {
    TempFolder folder;
    const auto image = test_image();
    Errors errors;
    {
        // The saver lives only in this block, so its destruction finishes every queued write
        // before the files are checked below.
        app::save_image_thread saver;
        saver.error_callback = [&](const app::ImageSaveFailure& f) { errors(f); };
        for (const char* name : {"a.bmp", "a.png", "a.jpg", "a.jpeg", "a.tga"}) {
            saver.save_image(image, folder.path() / name, 95);
        }
    }
    EXPECT_TRUE(errors.failures.empty());
    // BMP, PNG and TGA must come back exact; JPEG is lossy, so its two files may differ by up to
    // 40 per channel.
    EXPECT_EQ(max_difference(folder.path() / "a.bmp", *image), 0);
    EXPECT_EQ(max_difference(folder.path() / "a.png", *image), 0);
    EXPECT_EQ(max_difference(folder.path() / "a.tga", *image), 0);
    EXPECT_LE(max_difference(folder.path() / "a.jpg", *image), 40);
    EXPECT_LE(max_difference(folder.path() / "a.jpeg", *image), 40);
    // The JPEG files really are JPEG: they start with the SOI marker.
    std::ifstream jpeg(folder.path() / "a.jpg", std::ios::binary);
    EXPECT_EQ(jpeg.get(), 0xFF);
    EXPECT_EQ(jpeg.get(), 0xD8);
}

TEST(SaveImageThread, JpegQualityIsClampedToOneToHundred) {
    TempFolder folder;
    const auto image = test_image();
    for (auto [name, quality] : std::vector<std::pair<const char*, int>>{
             {"q-5.jpg", -5}, {"q0.jpg", 0}, {"q1.jpg", 1}, {"q100.jpg", 100}, {"q150.jpg", 150}}) {
        // write_image is called directly and writes before it returns, so no worker or queue is
        // involved here.
        app::save_image_thread::write_image(*image, folder.path() / name, quality);
    }
    const auto bytes = [&](const char* name) {
        return helper::load_text_file(folder.path() / name);
    };
    // Quality -5 and 0 give the same bytes as 1, and 150 the same as 100.
    EXPECT_EQ(bytes("q-5.jpg"), bytes("q1.jpg"));
    EXPECT_EQ(bytes("q0.jpg"), bytes("q1.jpg"));
    EXPECT_EQ(bytes("q150.jpg"), bytes("q100.jpg"));
    // This inequality shows that quality really changes the output, so the equalities above are
    // not true merely because quality is ignored.
    EXPECT_NE(bytes("q1.jpg"), bytes("q100.jpg"));
}

// Every image that is not written is reported and logged with its file and the reason, in the
// system's words for a failed write; the sequence run it belongs to is handed on.
TEST(SaveImageThread, RefusedExtensionsAndFailedWritesAreReportedNeverSaved) {
    TempFolder folder;
    // The FIFO carries an accepted extension, so it is refused only because it is not a regular
    // file.
    ASSERT_TRUE(make_fifo(folder.path() / "fifo.png"));
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {folder.path() / "upper.JPG", "unknown image file extension '.JPG'"},
        {folder.path() / "mixed.Png", "unknown image file extension '.Png'"},
        {folder.path() / "plain", "unknown image file extension ''"},
        {folder.path() / "anim.gif", "unknown image file extension '.gif'"},
        {folder.path() / "missing" / "x.png", "No such file or directory"},
        {folder.path() / "fifo.png", "not a regular file"},
    };
    Errors errors;
    LogCapture log;
    {
        app::save_image_thread saver;
        saver.error_callback = [&](const app::ImageSaveFailure& f) { errors(f); };
        std::uint64_t run = 0;
        for (const auto& c : cases) {
            // Each case gets the run number 1 to 6, which the matching report must carry back.
            saver.save_image(test_image(), c.file, 90, {}, ++run);
        }
    }
    // Reports arrive in the order the images were queued, so failure i belongs to case i.
    ASSERT_EQ(errors.failures.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const app::ImageSaveFailure& failure = errors.failures[i];
        EXPECT_EQ(failure.path, cases[i].file);
        EXPECT_EQ(failure.reason, cases[i].reason);
        EXPECT_EQ(failure.sequence_run, i + 1);
        // The logged line joins the file and the reason with ": " after a fixed prefix.
        EXPECT_TRUE(log.contains("error|failed to save image: " + cases[i].file.string() + ": " +
                                 cases[i].reason))
            << log.text();
    }
    // Nothing but the FIFO, as it was: no file of any name was written.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // symlink_status shows that the FIFO itself is still there, not replaced by a regular file or
    // a link.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder.path() / "fifo.png")));
}

TEST(SaveImageThread, AFullDiskIsToldWithTheSystemsReason) {
    TempFolder folder;
    Errors errors;
    {
        // With a file size limit of zero, the first byte written fails, and the system reports
        // this as "File too large".
        const FileSizeLimit full(0);
        app::save_image_thread saver;
        saver.error_callback = [&](const app::ImageSaveFailure& f) { errors(f); };
        saver.save_image(test_image(), folder.path() / "full.bmp", 90);
    }
    ASSERT_EQ(errors.failures.size(), 1u);
    EXPECT_EQ(errors.failures[0].path, folder.path() / "full.bmp");
    EXPECT_EQ(errors.failures[0].reason, "File too large");
    // An empty folder means no partly written file survives a failed write.
    EXPECT_TRUE(fs::is_empty(folder.path())) << "the temporary file is removed";
}

TEST(SaveImageThread, AFullQueueDropsAndLogsAndShutDownWritesEverythingWaiting) {
    TempFolder folder;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocked{false};
    LogCapture log;
    {
        app::save_image_thread saver;
        // The first item fails and its report holds the worker, so the queue fills up.
        saver.error_callback = [&](const app::ImageSaveFailure&) {
            blocked = true;
            released.wait();
        };
        // The ".unknown" extension makes this item fail at once, so the worker enters the blocking
        // callback.
        saver.save_image(test_image(), folder.path() / "hold.unknown", 90);
        // Waiting here ensures the worker is stuck in the callback, so none of the next images can
        // be taken off the queue.
        while (!blocked) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(saver.is_busy());
        for (int i = 0; i < 12; ++i) {
            saver.save_image(test_image(), folder.path() / ("img" + std::to_string(i) + ".bmp"),
                             90);
        }
        EXPECT_TRUE(log.contains(
            "warning|save_image_thread: image dropped, too many images are waiting: "));
        // This release must come before the block ends, because the destructor waits for the
        // worker, and the worker is still held in the callback.
        release.set_value();
    } // destruction drains the queue
    int written = 0;
    for (int i = 0; i < 12; ++i) {
        written += fs::exists(folder.path() / ("img" + std::to_string(i) + ".bmp"));
    }
    // Eleven of the twelve images are waiting when the twelfth arrives, and that last one, img11,
    // is dropped with the warning.
    EXPECT_EQ(written, 11);
    EXPECT_FALSE(fs::exists(folder.path() / "img11.bmp"));
}
