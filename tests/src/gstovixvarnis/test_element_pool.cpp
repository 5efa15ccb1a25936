// The element's own pool of output frames: the frame released last is handed out first.

#include "tests/src/gstovixvarnis/element_test_support.h"

#include <gst/base/gstbasetransform.h>

#include <vector>

namespace {

// The pool the element proposes for a small BGRx frame, configured with `max` buffers at most
// (0: no limit, as the element configures it) and active.
struct element_pool : ::testing::Test {
    void SetUp() override {
        element = gst_element_factory_make("ovixvarnis", nullptr);
        ASSERT_NE(element, nullptr);
        gst_object_ref_sink(element);
        caps = gst_caps_from_string("video/x-raw,format=BGRx,width=64,height=48");
        GstQuery* query = gst_query_new_allocation(caps, TRUE);
        auto* trans = GST_BASE_TRANSFORM(element);
        ASSERT_TRUE(GST_BASE_TRANSFORM_GET_CLASS(element)->decide_allocation(trans, query));
        ASSERT_EQ(gst_query_get_n_allocation_pools(query), 1u);
        gst_query_parse_nth_allocation_pool(query, 0, &pool, nullptr, nullptr, nullptr);
        gst_query_unref(query);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        if (pool != nullptr) {
            EXPECT_TRUE(gst_buffer_pool_set_active(pool, FALSE));
            gst_object_unref(pool);
        }
        gst_caps_unref(caps);
        gst_object_unref(element);
    }

    void activate(guint min, guint max) {
        GstStructure* config = gst_buffer_pool_get_config(pool);
        gst_buffer_pool_config_set_params(config, caps, 64 * 48 * 4, min, max);
        ASSERT_TRUE(gst_buffer_pool_set_config(pool, config));
        ASSERT_TRUE(gst_buffer_pool_set_active(pool, TRUE));
    }

    // A free buffer now, without waiting: null when the pool would have to wait.
    GstBuffer* acquire() {
        GstBufferPoolAcquireParams params{};
        params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
        GstBuffer* b = nullptr;
        return gst_buffer_pool_acquire_buffer(pool, &b, &params) == GST_FLOW_OK ? b : nullptr;
    }

    GstElement* element = nullptr;
    GstCaps* caps = nullptr;
    GstBufferPool* pool = nullptr;
};

TEST_F(element_pool, HandsOutTheFrameReleasedLastFirst) {
    activate(3, 0);
    GstBuffer* a = acquire();
    GstBuffer* b = acquire();
    GstBuffer* c = acquire();
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // Released a, c, b: they come back b, c, a (the stock pool would give a, c, b).
    gst_buffer_unref(a);
    gst_buffer_unref(c);
    gst_buffer_unref(b);
    GstBuffer* first = acquire();
    GstBuffer* second = acquire();
    GstBuffer* third = acquire();
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, c);
    EXPECT_EQ(third, a);
    // A sink that drops each frame at once gets the same frame every time.
    gst_buffer_unref(third);
    for (int i = 0; i < 4; ++i) {
        GstBuffer* again = acquire();
        EXPECT_EQ(again, a);
        gst_buffer_unref(again);
    }
    gst_buffer_unref(first);
    gst_buffer_unref(second);
}

TEST_F(element_pool, MoreFramesThanAllocatedAreAllocatedWithoutLimit) {
    activate(2, 0);
    std::vector<GstBuffer*> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(acquire());
        ASSERT_NE(held.back(), nullptr) << i;
    }
    for (GstBuffer* b : held) {
        gst_buffer_unref(b);
    }
    // All five were kept: five frames again without allocating.
    std::vector<GstBuffer*> again;
    for (int i = 0; i < 5; ++i) {
        again.push_back(acquire());
        ASSERT_NE(again.back(), nullptr) << i;
    }
    EXPECT_EQ(again.front(), held.back());
    for (GstBuffer* b : again) {
        gst_buffer_unref(b);
    }
}

// With a buffer limit the stock pool waits for released frames; they must reach it.
TEST_F(element_pool, ALimitedPoolGetsItsReleasedFramesBack) {
    activate(2, 2);
    GstBuffer* a = acquire();
    GstBuffer* b = acquire();
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(acquire(), nullptr); // the limit holds
    gst_buffer_unref(a);
    GstBuffer* c = acquire();
    EXPECT_EQ(c, a);
    gst_buffer_unref(b);
    gst_buffer_unref(c);
}

// Stopping frees the frames kept for reuse; the pool starts again with fresh ones.
TEST_F(element_pool, StopsAndStartsAgainWithFramesKept) {
    activate(2, 0);
    GstBuffer* a = acquire();
    GstBuffer* b = acquire();
    gst_buffer_unref(a);
    gst_buffer_unref(b);
    ASSERT_TRUE(gst_buffer_pool_set_active(pool, FALSE));
    ASSERT_TRUE(gst_buffer_pool_set_active(pool, TRUE));
    GstBuffer* c = acquire();
    ASSERT_NE(c, nullptr);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(c, &map, GST_MAP_WRITE));
    EXPECT_EQ(map.size, 64u * 48u * 4u);
    gst_buffer_unmap(c, &map);
    // Deactivated with a frame out: it is freed when it comes back.
    ASSERT_TRUE(gst_buffer_pool_set_active(pool, FALSE));
    gst_buffer_unref(c);
    EXPECT_FALSE(gst_buffer_pool_is_active(pool));
}

// Deactivated while frames are out, the pool hands out nothing until it has stopped, not even a
// frame that came back meanwhile.
TEST_F(element_pool, AFlushingPoolHandsOutNoFrameThatCameBack) {
    activate(2, 0);
    GstBuffer* a = acquire();
    GstBuffer* b = acquire();
    ASSERT_TRUE(gst_buffer_pool_set_active(pool, FALSE));
    gst_buffer_unref(a);
    GstBufferPoolAcquireParams params{};
    params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
    GstBuffer* again = nullptr;
    EXPECT_EQ(gst_buffer_pool_acquire_buffer(pool, &again, &params), GST_FLOW_FLUSHING);
    if (again != nullptr) {
        gst_buffer_unref(again);
    }
    gst_buffer_unref(b);
    EXPECT_FALSE(gst_buffer_pool_is_active(pool));
}

} // namespace
