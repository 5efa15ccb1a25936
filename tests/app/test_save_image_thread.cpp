// The image-save worker: formats decoded back, quality, refused extensions and failed writes,
// the queue bound and draining at shut-down.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/save_image_thread.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "zorgx/image_file.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// 7x5 RGBA with distinct colours per pixel.
std::shared_ptr<ImageUtil::Image> test_image() {
    auto image = std::make_shared<ImageUtil::Image>(7, 5, zor_imagesource::image_type::RGB32);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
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
    const auto decoded = zorgx::decode_image_file_bgra(file);
    if (decoded.width != 7 || decoded.height != 5) {
        return 1000;
    }
    int worst = 0;
    for (int i = 0; i < 7 * 5; ++i) {
        const std::uint8_t* rgba = image.pixels.data() + i * 4;
        const std::uint8_t* bgra = decoded.pixels.data() + i * 4;
        worst = std::max({worst, std::abs(rgba[0] - bgra[2]), std::abs(rgba[1] - bgra[1]),
                          std::abs(rgba[2] - bgra[0])});
    }
    return worst;
}

struct Errors {
    std::mutex mutex;
    std::vector<std::wstring> texts;
    void operator()(const std::wstring& text) {
        std::lock_guard lock(mutex);
        texts.push_back(text);
    }
};

} // namespace

TEST(SaveImageThread, WritesEachFormatByExtension) {
    TempFolder folder;
    const auto image = test_image();
    Errors errors;
    {
        app::save_image_thread saver;
        saver.error_callback = [&](const std::wstring& t) { errors(t); };
        for (const char* name : {"a.bmp", "a.png", "a.jpg", "a.jpeg", "a.tga"}) {
            saver.save_image(image, folder.path() / name, 95);
        }
    }
    EXPECT_TRUE(errors.texts.empty());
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
        app::save_image_thread::write_image(*image, folder.path() / name, quality);
    }
    const auto bytes = [&](const char* name) {
        return helper::load_text_file(folder.path() / name);
    };
    EXPECT_EQ(bytes("q-5.jpg"), bytes("q1.jpg"));
    EXPECT_EQ(bytes("q0.jpg"), bytes("q1.jpg"));
    EXPECT_EQ(bytes("q150.jpg"), bytes("q100.jpg"));
    EXPECT_NE(bytes("q1.jpg"), bytes("q100.jpg"));
}

TEST(SaveImageThread, RefusedExtensionsAndFailedWritesAreReportedNeverSaved) {
    TempFolder folder;
    Errors errors;
    LogCapture log;
    {
        app::save_image_thread saver;
        saver.error_callback = [&](const std::wstring& t) { errors(t); };
        for (const char* name : {"upper.JPG", "mixed.Png", "plain", "anim.gif"}) {
            saver.save_image(test_image(), folder.path() / name, 90);
        }
        saver.save_image(test_image(), folder.path() / "missing" / "x.png", 90);
    }
    ASSERT_EQ(errors.texts.size(), 5u);
    EXPECT_EQ(
        errors.texts[0].rfind(L"failed to save image: unknown image file extension '.JPG'", 0), 0u);
    EXPECT_EQ(errors.texts[4].rfind(L"failed to save image: Failed to open for write : ", 0), 0u);
    EXPECT_EQ(errors.texts[4].back(), L'\n');
    EXPECT_TRUE(log.contains("error|failed to save image: "));
    // Nothing but the test folder's own entries: no file of any name was written.
    EXPECT_TRUE(fs::is_empty(folder.path()));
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
        saver.error_callback = [&](const std::wstring&) {
            blocked = true;
            released.wait();
        };
        saver.save_image(test_image(), folder.path() / "hold.unknown", 90);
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
        release.set_value();
    } // destruction drains the queue
    int written = 0;
    for (int i = 0; i < 12; ++i) {
        written += fs::exists(folder.path() / ("img" + std::to_string(i) + ".bmp"));
    }
    EXPECT_EQ(written, 11);
    EXPECT_FALSE(fs::exists(folder.path() / "img11.bmp"));
}
