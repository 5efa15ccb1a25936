// Recently released frames first: a GstBufferPool whose free buffers wait on a stack.

#include "src/gstovixvarnis/recent_first_pool.h"

#include <vector>

namespace {

// The free buffers, the one released last at the back. The stock pool's own queue stays
// empty while the stack is in use: without a buffer limit its acquire only ever allocates.
struct RecentFirstPool {
    GstBufferPool parent;
    GMutex lock;
    std::vector<GstBuffer*>* free_buffers;
    guint size;
    bool stacked; // no buffer limit: released buffers go on the stack
};

struct RecentFirstPoolClass {
    GstBufferPoolClass parent_class;
};

GstBufferPoolClass* parent_class = nullptr;

RecentFirstPool* as_pool(GstBufferPool* p) {
    return reinterpret_cast<RecentFirstPool*>(p);
}

gboolean set_config(GstBufferPool* pool, GstStructure* config) {
    guint size = 0;
    guint min = 0;
    guint max = 0;
    if (!gst_buffer_pool_config_get_params(config, nullptr, &size, &min, &max)) {
        return FALSE;
    }
    auto* self = as_pool(pool);
    // The stock pool waits for a release when it reaches its limit; buffers kept on the
    // stack would never wake it.
    self->size = size;
    self->stacked = max == 0;
    return parent_class->set_config(pool, config);
}

GstFlowReturn acquire_buffer(GstBufferPool* pool, GstBuffer** buffer,
                             GstBufferPoolAcquireParams* params) {
    auto* self = as_pool(pool);
    // A flushing pool (deactivated while frames are still out) hands out nothing: the stock
    // pool answers GST_FLOW_FLUSHING. `stacked` changes only while the pool is inactive.
    if (self->stacked && !GST_BUFFER_POOL_IS_FLUSHING(pool)) {
        g_mutex_lock(&self->lock);
        if (!self->free_buffers->empty()) {
            *buffer = self->free_buffers->back();
            self->free_buffers->pop_back();
            g_mutex_unlock(&self->lock);
            return GST_FLOW_OK;
        }
        g_mutex_unlock(&self->lock);
    }
    return parent_class->acquire_buffer(pool, buffer, params);
}

// The stock pool's checks first: a buffer whose memory was changed, or whose size is not the
// pool's, or that shares its memory, is freed by the stock pool, not kept.
bool keepable(const RecentFirstPool* self, GstBuffer* buffer) {
    return !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_TAG_MEMORY) &&
           gst_buffer_get_size(buffer) == self->size && gst_buffer_is_all_memory_writable(buffer);
}

void release_buffer(GstBufferPool* pool, GstBuffer* buffer) {
    auto* self = as_pool(pool);
    if (self->stacked && keepable(self, buffer)) {
        g_mutex_lock(&self->lock);
        self->free_buffers->push_back(buffer);
        g_mutex_unlock(&self->lock);
        return;
    }
    parent_class->release_buffer(pool, buffer);
}

// Hands the stacked buffers to the stock pool's queue, where stopping frees them.
gboolean stop(GstBufferPool* pool) {
    auto* self = as_pool(pool);
    g_mutex_lock(&self->lock);
    std::vector<GstBuffer*> buffers;
    buffers.swap(*self->free_buffers);
    g_mutex_unlock(&self->lock);
    for (GstBuffer* b : buffers) {
        parent_class->release_buffer(pool, b);
    }
    return parent_class->stop(pool);
}

void finalize(GObject* object) {
    auto* self = as_pool(reinterpret_cast<GstBufferPool*>(object));
    // The stock pool's finalize deactivates the pool, which reaches stop() above: that happens
    // here while the stack still exists.
    (void)gst_buffer_pool_set_active(&self->parent, FALSE);
    delete self->free_buffers;
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(parent_class)->finalize(object);
}

void class_init(gpointer klass, gpointer /*data*/) {
    parent_class = GST_BUFFER_POOL_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = finalize;
    auto* pool_class = GST_BUFFER_POOL_CLASS(klass);
    pool_class->set_config = set_config;
    pool_class->acquire_buffer = acquire_buffer;
    pool_class->release_buffer = release_buffer;
    pool_class->stop = stop;
}

void instance_init(GTypeInstance* instance, gpointer /*klass*/) {
    auto* self = reinterpret_cast<RecentFirstPool*>(instance);
    g_mutex_init(&self->lock);
    self->free_buffers = new std::vector<GstBuffer*>();
    self->size = 0;
    self->stacked = false;
}

GType recent_first_pool_get_type() {
    static GType type = 0;
    if (g_once_init_enter(&type)) {
        const GTypeInfo info = {
            sizeof(RecentFirstPoolClass), nullptr, nullptr,       class_init, nullptr, nullptr,
            sizeof(RecentFirstPool),      0,       instance_init, nullptr};
        const GType t = g_type_register_static(GST_TYPE_BUFFER_POOL,
                                               g_intern_static_string("OvixRecentFirstPool"), &info,
                                               GTypeFlags(0));
        g_once_init_leave(&type, t);
    }
    return type;
}

} // namespace

namespace ovixvarnis {

GstBufferPool* recent_first_pool_new() {
    auto* pool = static_cast<GstBufferPool*>(g_object_new(recent_first_pool_get_type(), nullptr));
    // Like gst_buffer_pool_new(): the caller owns the one reference.
    gst_object_ref_sink(pool);
    return pool;
}

} // namespace ovixvarnis
