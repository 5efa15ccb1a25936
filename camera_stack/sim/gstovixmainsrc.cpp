// "ovixmainsrc": opens a simulated camera by serial, serves its properties, negotiates a mode and
// streams rendered or played-back frames, paced, triggered or free-running.

#include "camera_stack/sim/gstovixmainsrc.h"

#include "camera_stack/sim/camera_device.h"
#include "camera_stack/sim/camera_list.h"
#include "camera_stack/sim/caps.h"
#include "camera_stack/sim/frame_marks.h"
#include "camera_stack/sim/property_objects.h"
#include "camera_stack/sim/scene.h"
#include "ovix/ovix-property.h"

#include <gst/base/gstpushsrc.h>
#include <gst/video/video.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

GST_DEBUG_CATEGORY_STATIC(gst_ovix_main_src_debug);
#define GST_CAT_DEFAULT gst_ovix_main_src_debug

namespace {

// Default for "camera-buffers". The latency query multiplies it into the maximum latency: with 4
// buffers at 30/1 the answer is 33.3 ms minimum and 133.3 ms maximum.
constexpr gint DEFAULT_PROP_CAMERA_BUFFERS = 4;
constexpr gboolean DEFAULT_PROP_SIM_FREE_RUN = FALSE;

// Property ids for the GObject property table. PROP_0 fills id 0 because installed property ids
// must be nonzero.
enum {
    PROP_0,
    PROP_SERIAL,
    PROP_CAMERA_BUFFERS,
    PROP_SIM_FILE,
    PROP_SIM_FREE_RUN,
};

// Indices into the signals array, filled in class_init; LAST_SIGNAL gives the array its size.
enum {
    SIGNAL_DEVICE_OPEN,
    SIGNAL_DEVICE_CLOSE,
    SIGNAL_SIM_UNPLUG,
    LAST_SIGNAL,
};

// Written once by class_init and shared by every instance, since signal ids belong to the type.
guint signals[LAST_SIGNAL];

// A playback file up to this size is read into memory when the stream starts, and its frames go
// out as read-only views of that copy, as a camera hands out the frames its DMA wrote: a frame
// costs no processor copy. Larger files are read frame by frame.
constexpr std::size_t playback_in_memory_limit = std::size_t{64} << 20;

// The file's frames in memory, 64-byte aligned like a camera's DMA buffers. Every buffer handed
// out holds a reference, so the copy outlives a stream that ends while frames are still in use.
class playback_copy {
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded
    // up: 100 bytes allocate 128. size_ keeps the unrounded value. A failed allocation leaves
    // data_ null, which valid() reports.
    explicit playback_copy(std::size_t size)
        : size_(size), data_(static_cast<guint8*>(std::aligned_alloc(64, (size + 63) / 64 * 64))) {}
    ~playback_copy() { std::free(data_); }
    // Copying is deleted so that one object owns the allocation; sharing goes through shared_ptr
    // references instead.
    playback_copy(const playback_copy&) = delete;
    playback_copy& operator=(const playback_copy&) = delete;

    // set_caps drops a copy that is not valid and falls back to reading the file frame by frame.
    bool valid() const noexcept { return data_ != nullptr; }
    guint8* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    std::size_t size_;
    guint8* data_;
};

// Per-instance state that is not GObject-managed.
struct main_src_state {
    // Guards every field below (taken without holding the stream lock across waits).
    std::mutex lock;
    // Empty means the first camera that the camera list returns (see open_camera); set_property
    // only changes it while no device is open.
    std::string serial;
    // Read only by the latency query, where it multiplies the frame duration into the maximum
    // latency.
    int camera_buffers = DEFAULT_PROP_CAMERA_BUFFERS;
    std::string sim_file;
    bool free_run = DEFAULT_PROP_SIM_FREE_RUN;
    // Shared so that provider calls and the streaming thread keep the device alive while
    // close_camera drops the element's own reference.
    std::shared_ptr<ovix_sim::camera_device> device;
    // Filled lazily by provider_get_property, one object per property name. close_camera moves the
    // map out and releases every reference.
    std::map<std::string, OvixPropertyBase*> objects; // one reference each
    // Written by set_caps on the streaming thread, read by latency queries from any thread.
    GstClockTime frame_duration = GST_CLOCK_TIME_NONE;

    // Stream state, used by the streaming thread only (set_caps, create, stop).
    ovix_sim::scene_renderer renderer;
    // Playback reads the file with pread, never through a mapping of it: a file cut while it plays
    // ends the stream with an error instead of handing out pages that no longer exist.
    int playback_fd = -1;
    // Kept only to name the file in error messages after it was opened.
    std::string playback_path;
    // Bytes per frame, width times bytes per pixel times height, computed in set_caps for the
    // negotiated format.
    std::size_t frame_size = 0;
    // Whole frames in the file, with a trailing partial frame ignored. read_playback_frame
    // measures it again when the file shrinks, and zero ends the stream.
    std::size_t playback_frames = 0;
    std::shared_ptr<const playback_copy> playback_memory; // the whole file, when it is small
    // Passed to the renderer. It stays 30 when the caps carry no positive framerate.
    double fps = 30.0;
    // Reset by start. Also used as buffer offset, as the position in the playback cycle (modulo
    // playback_frames) and as the count checked against lose_after.
    std::uint64_t frame_index = 0; // frames delivered in this stream
    // Paced streaming: frame n is due at paced_start + n frame times and carries the running time
    // paced_pts + n frame times, however long downstream holds the streaming thread.
    bool rebase = true;
    std::uint64_t paced_index = 0;
    std::chrono::steady_clock::time_point paced_start;
    GstClockTime paced_pts = 0;

    // Atomic because unplug may run from the action signal on any thread while create runs too.
    // The exchange lets only the first call post the error, and open_camera clears the flag again.
    std::atomic<bool> unplugged{false};
};

} // namespace

// Instance struct: state is allocated in init and deleted in finalize, and the C++ members live
// there because GObject does not construct or destroy them.
struct GstOvixMainSrc {
    GstPushSrc parent;
    main_src_state* state;
};

struct GstOvixMainSrcClass {
    GstPushSrcClass parent_class;
    // Class slot at which the "sim-unplug" action signal calls its class handler; class_init sets
    // it to unplug.
    void (*sim_unplug)(GstOvixMainSrc* self);
};

static void gst_ovix_main_src_provider_init(gpointer g_iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(GstOvixMainSrc, gst_ovix_main_src, GST_TYPE_PUSH_SRC,
                        G_IMPLEMENT_INTERFACE(OVIX_TYPE_PROPERTY_PROVIDER,
                                              gst_ovix_main_src_provider_init))

#define GST_OVIX_MAIN_SRC(obj) (reinterpret_cast<GstOvixMainSrc*>(obj))

namespace {

// Every format and size the element can stream. It is used for the pad template and for get_caps
// before a camera is open. Each call returns a new caps reference that the caller unrefs.
GstCaps* template_caps() {
    return gst_caps_from_string(
        "video/x-bayer, format=(string){ bggr, gbrg, grbg, rggb, bggr10, gbrg10, grbg10, rggb10, "
        "bggr12, gbrg12, "
        "grbg12, rggb12, bggr16, gbrg16, grbg16, rggb16 }, width=(int)[ 2, 16384 ], height=(int)[ "
        "2, 16384 ], "
        "framerate=(fraction)[ 0/1, 10000/1 ]; "
        "video/x-raw, format=(string){ GRAY8, GRAY16_LE, YUY2 }, width=(int)[ 2, 16384 ], "
        "height=(int)[ 2, 16384 ], framerate=(fraction)[ 0/1, 10000/1 ]");
}

// Copies the pointer under the lock, so the caller holds its own reference even if close_camera
// runs right afterwards.
std::shared_ptr<ovix_sim::camera_device> current_device(GstOvixMainSrc* self) {
    std::lock_guard lock(self->state->lock);
    return self->state->device;
}

// Posts the device-lost error once and fails every later property call.
void unplug(GstOvixMainSrc* self) {
    auto device = current_device(self);
    // exchange returns the previous value, so only the first call after open_camera passes; with
    // no device open nothing happens and the flag is left alone.
    if (!device || self->state->unplugged.exchange(true)) {
        return;
    }
    device->mark_lost();
    GST_WARNING_OBJECT(self, "camera %s disappeared", device->desc().serial.c_str());
    GError* err = g_error_new(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, "Device lost (%s)",
                              device->desc().serial.c_str());
    gchar* debug =
        g_strdup_printf("The simulated camera %s was unplugged", device->desc().serial.c_str());
    // gst_message_new_error copies the error and the debug text, so both are freed after posting.
    gst_element_post_message(GST_ELEMENT(self),
                             gst_message_new_error(GST_OBJECT(self), err, debug));
    g_error_free(err);
    g_free(debug);
}

// Lists the cameras afresh on each NULL to READY change; list errors are only logged. An empty
// serial takes the first listed camera. It returns false when nothing matches, and the caller then
// fails the state change.
bool open_camera(GstOvixMainSrc* self) {
    std::vector<std::string> errors;
    auto cameras = ovix_sim::current_cameras(&errors);
    for (const auto& e : errors) {
        GST_WARNING_OBJECT(self, "%s: %s", ovix_sim::camera_list_env, e.c_str());
    }

    // The lock covers the search because it reads serial, which set_property writes under the same
    // lock.
    std::lock_guard lock(self->state->lock);
    const ovix_sim::camera_desc* found = nullptr;
    for (const auto& cam : cameras) {
        if (self->state->serial.empty() || cam.serial == self->state->serial) {
            found = &cam;
            break;
        }
    }
    if (found == nullptr) {
        return false;
    }
    // Each open builds a new device from a copy of the description, so a reopen never reuses the
    // state of the device that was closed before.
    self->state->device = std::make_shared<ovix_sim::camera_device>(*found);
    // Cleared so that a reopened camera can be unplugged again.
    self->state->unplugged = false;
    GST_INFO_OBJECT(self, "opened camera %s (%s, %s)", found->serial.c_str(), found->model.c_str(),
                    found->type.c_str());
    return true;
}

// Takes the device and the object map out under the lock, then marks the device and drops the
// references after the lock is released. Callers that fetched the device earlier still hold it,
// and provider_get_property compares it with the current device before caching anything.
void close_camera(GstOvixMainSrc* self) {
    std::shared_ptr<ovix_sim::camera_device> device;
    std::map<std::string, OvixPropertyBase*> objects;
    {
        std::lock_guard lock(self->state->lock);
        device = std::move(self->state->device);
        objects.swap(self->state->objects);
    }
    if (device) {
        device->mark_closed();
    }
    for (auto& [name, obj] : objects) {
        g_object_unref(obj);
    }
}

// Can be called repeatedly, because a closed descriptor is -1 and is skipped. Resetting
// playback_memory drops only the element's reference; buffers still downstream keep the copy
// alive.
void close_playback(main_src_state* st) {
    if (st->playback_fd >= 0) {
        close(st->playback_fd);
    }
    st->playback_fd = -1;
    st->playback_path.clear();
    st->playback_memory.reset();
}

// Reads all of [offset, offset + size) of the file; false when it ends before (or fails).
bool read_exactly(int fd, guint8* data, std::size_t size, off_t offset) {
    // pread may return fewer bytes than asked, so the loop continues at the advanced offset:
    // asking 4096 and getting 1000 goes on reading 3096 bytes at offset plus 1000. EINTR retries,
    // and 0 (end of file) or an error returns false.
    while (size > 0) {
        const ssize_t got = pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Reads one frame of the file, refused when the file was cut while it was read: Linux zeroes the
// cut part of a cached page after it shortens the file, so a read that overlaps the cut may copy
// zeros. The size is looked at after the read; a read that saw zeros finds the file shorter.
bool read_frame(int fd, guint8* data, std::size_t size, off_t offset) {
    if (!read_exactly(fd, data, size, offset)) {
        return false;
    }
    // The file must still reach the end of the frame: 1000-byte frames read at offset 2000 need
    // st_size of at least 3000.
    struct stat info {};
    return fstat(fd, &info) == 0 && info.st_size >= offset + static_cast<off_t>(size);
}

// The next frame of the playback file: a view of the file's copy in memory, or read into a buffer
// of its own. A file that was cut while it plays is measured again; when not even one frame is
// left the stream ends with an element error.
GstBuffer* read_playback_frame(GstOvixMainSrc* self) {
    auto* st = self->state;
    // Memory path: the copy holds every whole frame of the file as it was when set_caps read it.
    if (st->playback_memory) {
        // The copy is handed out only while the file still holds the frame, so a cut file ends
        // the stream as it does when frames are read one by one (below).
        const std::size_t n = st->frame_index % st->playback_frames;
        struct stat info {};
        // Frame 3 of 1000-byte frames needs a file of at least 4000 bytes now, though the copy
        // itself still holds the old bytes.
        if (fstat(st->playback_fd, &info) == 0 &&
            static_cast<std::size_t>(info.st_size) >= (n + 1) * st->frame_size) {
            // A heap-held shared_ptr goes with the buffer, and the destroy notify deletes it. The
            // copy is freed only when the stream and every buffer that is still out have dropped
            // their references.
            auto* holder = new std::shared_ptr<const playback_copy>(st->playback_memory);
            // Filled when the stream started; each reader takes the frame over at its address.
            ovix_sim::frame_handed_on((*holder)->data() + n * st->frame_size);
            // The buffer wraps the whole copy but exposes only the bytes from n times frame_size
            // for one frame. The read-only flag makes a writer downstream get a copy instead of
            // changing the shared memory.
            return gst_buffer_new_wrapped_full(
                GST_MEMORY_FLAG_READONLY, (*holder)->data(), (*holder)->size(), n * st->frame_size,
                st->frame_size, holder, [](gpointer data) {
                    delete static_cast<std::shared_ptr<const playback_copy>*>(data);
                });
        }
        // Once the file is shorter than the copy, the copy is dropped for good, and later frames
        // are read from the file, which measures what is left.
        st->playback_memory.reset();
    }
    // A fresh buffer per frame, since the file path cannot hand out views of shared memory.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, st->frame_size, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Cannot map a frame buffer"), (nullptr));
        return nullptr;
    }
    ovix_sim::frame_taken_over(map.data);
    bool ok = false;
    // At most two tries. A failed read measures the file again, and the retry takes frame_index
    // modulo the new count. With 10 frames, index 8 and the file cut to 5 frames, the retry reads
    // frame 3.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        const std::size_t n = st->frame_index % st->playback_frames;
        ok = read_frame(st->playback_fd, map.data, st->frame_size,
                        static_cast<off_t>(n * st->frame_size));
        if (!ok) {
            struct stat info {};
            const std::size_t length =
                fstat(st->playback_fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
            st->playback_frames = length / st->frame_size;
            // No whole frame left: the specific error is posted and retrying stops.
            if (st->playback_frames == 0) {
                GST_ELEMENT_ERROR(
                    self, RESOURCE, READ,
                    ("The frame file '%s' is shorter than one frame now (%" G_GSIZE_FORMAT
                     " bytes, "
                     "one frame needs %" G_GSIZE_FORMAT " bytes)",
                     st->playback_path.c_str(), length, st->frame_size),
                    (nullptr));
                break;
            }
        }
    }
    ovix_sim::frame_handed_on(map.data);
    gst_buffer_unmap(buffer, &map);
    // A generic read error is posted only when frames remain, because the zero-frame case has
    // already posted its own message.
    if (!ok) {
        gst_buffer_unref(buffer);
        if (st->playback_frames != 0) {
            GST_ELEMENT_ERROR(self, RESOURCE, READ,
                              ("Cannot read the frame file '%s'", st->playback_path.c_str()),
                              (nullptr));
        }
        return nullptr;
    }
    return buffer;
}

} // namespace

// ---- property provider
// ---------------------------------------------------------------------------

static std::shared_ptr<ovix_sim::camera_device> provider_device(OvixPropertyProvider* provider,
                                                                GError** err) {
    auto device = current_device(GST_OVIX_MAIN_SRC(provider));
    if (!device) {
        g_set_error(err, OVIX_ERROR, OVIX_ERROR_DEVICE_NOT_OPENED, "Error: %s",
                    "Device not opened");
    }
    return device;
}

// Builds the list by prepending and then reversing, which keeps the device's order without walking
// the list on every append. The caller owns the list and its strings. When there is no device or
// names fails, it returns null with err set.
static GSList* provider_get_names(OvixPropertyProvider* provider, GError** err) {
    auto device = provider_device(provider, err);
    std::vector<std::string> names;
    if (!device || !device->names(names, err)) {
        return nullptr;
    }
    GSList* list = nullptr;
    for (const auto& n : names) {
        list = g_slist_prepend(list, g_strdup(n.c_str()));
    }
    return g_slist_reverse(list);
}

// Returns a new reference to the cached object for name. The map keeps its own reference, so
// repeated calls return the same object.
static OvixPropertyBase* provider_get_property(OvixPropertyProvider* provider, const gchar* name,
                                               GError** err) {
    auto* self = GST_OVIX_MAIN_SRC(provider);
    if (name == nullptr) {
        g_set_error(err, OVIX_ERROR, OVIX_ERROR_PARAMETER_NULL, "Error: %s",
                    "Passed pointer is null");
        return nullptr;
    }
    auto device = provider_device(provider, err);
    if (!device) {
        return nullptr;
    }
    if (!device->alive(err)) {
        return nullptr;
    }
    int index = device->find(name);
    if (index < 0) {
        g_set_error(err, OVIX_ERROR, OVIX_ERROR_UNKNOWN, "Error: Property '%s' does not exist",
                    name);
        return nullptr;
    }
    // The lock is taken only after the device calls. The device is compared again because
    // close_camera or a reopen may have run meanwhile, and an object for the old device must not
    // be cached in the map of the new one.
    std::lock_guard lock(self->state->lock);
    if (self->state->device != device) { // closed meanwhile
        g_set_error(err, OVIX_ERROR, OVIX_ERROR_DEVICE_LOST, "Error: %s", "Device closed");
        return nullptr;
    }
    // operator[] inserts a null slot on the first request for a name, and the object is created
    // into it.
    auto& slot = self->state->objects[name];
    if (slot == nullptr) {
        slot = ovix_sim::create_property_object(device, index);
    }
    return OVIX_PROPERTY_BASE(g_object_ref(slot));
}

// Fetches `name` as typed interface `type`; sets code 15 for another kind.
static gpointer provider_typed(OvixPropertyProvider* provider, const gchar* name, GType type,
                               GError** err) {
    OvixPropertyBase* obj = provider_get_property(provider, name, err);
    if (obj == nullptr) {
        return nullptr;
    }
    // The lookup gave a reference, so a property of another type releases it before failing.
    if (!G_TYPE_CHECK_INSTANCE_TYPE(obj, type)) {
        g_set_error(err, OVIX_ERROR, OVIX_ERROR_PROPERTY_TYPE_INCOMPATIBLE,
                    "Error: Property '%s' is of another type", name);
        g_object_unref(obj);
        return nullptr;
    }
    return obj;
}

// Calls fn on property `name` fetched as typed interface `type` and returns what fn returns;
// without such a property (err then says why) fn is not called and the result is zero/null.
template <typename Obj, typename Fn>
static auto with_typed(OvixPropertyProvider* p, const gchar* name, GType type, GError** err,
                       Fn fn) {
    using result = decltype(fn(static_cast<Obj*>(nullptr)));
    auto* obj = static_cast<Obj*>(provider_typed(p, name, type, err));
    // Setters return void and run fn only on a found property. Getters return a value-initialized
    // result when nothing was found: FALSE, 0, 0.0 or nullptr.
    if constexpr (std::is_void_v<result>) {
        if (obj) {
            fn(obj);
            g_object_unref(obj);
        }
    } else {
        result v{};
        if (obj) {
            v = fn(obj);
            g_object_unref(obj);
        }
        return v;
    }
}

// Every setter and getter goes through with_typed, which fetches by name, checks the interface
// type and releases the object afterwards. The same err receives lookup failures and failures of
// the property call.
static void gst_ovix_main_src_provider_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyProviderInterface*>(g_iface);
    iface->get_ovix_property_names = provider_get_names;
    iface->get_ovix_property = provider_get_property;
    iface->set_boolean = [](OvixPropertyProvider* p, const gchar* name, gboolean value,
                            GError** err) {
        with_typed<OvixPropertyBoolean>(p, name, OVIX_TYPE_PROPERTY_BOOLEAN, err, [&](auto* obj) {
            ovix_property_boolean_set_value(obj, value, err);
        });
    };
    iface->set_integer = [](OvixPropertyProvider* p, const gchar* name, gint64 value,
                            GError** err) {
        with_typed<OvixPropertyInteger>(p, name, OVIX_TYPE_PROPERTY_INTEGER, err, [&](auto* obj) {
            ovix_property_integer_set_value(obj, value, err);
        });
    };
    iface->set_float = [](OvixPropertyProvider* p, const gchar* name, gdouble value, GError** err) {
        with_typed<OvixPropertyFloat>(p, name, OVIX_TYPE_PROPERTY_FLOAT, err, [&](auto* obj) {
            ovix_property_float_set_value(obj, value, err);
        });
    };
    iface->set_enumeration = [](OvixPropertyProvider* p, const gchar* name, const gchar* value,
                                GError** err) {
        with_typed<OvixPropertyEnumeration>(
            p, name, OVIX_TYPE_PROPERTY_ENUMERATION, err,
            [&](auto* obj) { ovix_property_enumeration_set_value(obj, value, err); });
    };
    iface->set_command = [](OvixPropertyProvider* p, const gchar* name, GError** err) {
        with_typed<OvixPropertyCommand>(p, name, OVIX_TYPE_PROPERTY_COMMAND, err, [&](auto* obj) {
            ovix_property_command_set_command(obj, err);
        });
    };
    iface->get_boolean = [](OvixPropertyProvider* p, const gchar* name, GError** err) -> gboolean {
        return with_typed<OvixPropertyBoolean>(
            p, name, OVIX_TYPE_PROPERTY_BOOLEAN, err,
            [&](auto* obj) { return ovix_property_boolean_get_value(obj, err); });
    };
    iface->get_integer = [](OvixPropertyProvider* p, const gchar* name, GError** err) -> gint64 {
        return with_typed<OvixPropertyInteger>(
            p, name, OVIX_TYPE_PROPERTY_INTEGER, err,
            [&](auto* obj) { return ovix_property_integer_get_value(obj, err); });
    };
    iface->get_float = [](OvixPropertyProvider* p, const gchar* name, GError** err) -> gdouble {
        return with_typed<OvixPropertyFloat>(
            p, name, OVIX_TYPE_PROPERTY_FLOAT, err,
            [&](auto* obj) { return ovix_property_float_get_value(obj, err); });
    };
    // The entry text belongs to the device's property table, which the cached object keeps alive.
    iface->get_enumeration = [](OvixPropertyProvider* p, const gchar* name,
                                GError** err) -> const gchar* {
        return with_typed<OvixPropertyEnumeration>(
            p, name, OVIX_TYPE_PROPERTY_ENUMERATION, err,
            [&](auto* obj) { return ovix_property_enumeration_get_value(obj, err); });
    };
}

// ---- GObject ------------------------------------------------------------------------------------

static void gst_ovix_main_src_set_property(GObject* object, guint prop_id, const GValue* value,
                                           GParamSpec* pspec) {
    auto* self = GST_OVIX_MAIN_SRC(object);
    // Under the lock because the streaming thread, the latency query and the provider read these
    // fields.
    std::lock_guard lock(self->state->lock);
    switch (prop_id) {
    case PROP_SERIAL: {
        // The camera opens on NULL to READY, so the serial can change only before that or after
        // READY to NULL closes the camera.
        if (self->state->device) {
            GST_WARNING_OBJECT(
                self, "\"serial\" can only be changed while the camera is closed (NULL state)");
            break;
        }
        const gchar* s = g_value_get_string(value);
        self->state->serial = s ? s : "";
        break;
    }
    case PROP_CAMERA_BUFFERS:
        // Read only by the latency query, so a change shows up in the next answer.
        self->state->camera_buffers = g_value_get_int(value);
        break;
    // Read only in set_caps, so a new file takes effect at the next negotiation.
    case PROP_SIM_FILE: {
        const gchar* s = g_value_get_string(value);
        self->state->sim_file = s ? s : "";
        break;
    }
    // Read at every create, so a change applies from the next frame.
    case PROP_SIM_FREE_RUN:
        self->state->free_run = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_ovix_main_src_get_property(GObject* object, guint prop_id, GValue* value,
                                           GParamSpec* pspec) {
    auto* self = GST_OVIX_MAIN_SRC(object);
    std::lock_guard lock(self->state->lock);
    switch (prop_id) {
    case PROP_SERIAL:
        // An empty value reads back as NULL, the same as the default.
        g_value_set_string(value,
                           self->state->serial.empty() ? nullptr : self->state->serial.c_str());
        break;
    case PROP_CAMERA_BUFFERS:
        g_value_set_int(value, self->state->camera_buffers);
        break;
    case PROP_SIM_FILE:
        g_value_set_string(value,
                           self->state->sim_file.empty() ? nullptr : self->state->sim_file.c_str());
        break;
    case PROP_SIM_FREE_RUN:
        g_value_set_boolean(value, self->state->free_run);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
}

static void gst_ovix_main_src_finalize(GObject* object) {
    auto* self = GST_OVIX_MAIN_SRC(object);
    // The device and the playback file are closed before the state is deleted, and the parent
    // finalize runs last.
    close_camera(self);
    close_playback(self->state);
    delete self->state;
    G_OBJECT_CLASS(gst_ovix_main_src_parent_class)->finalize(object);
}

// ---- element ----------------------------------------------------------------------------------

static GstStateChangeReturn gst_ovix_main_src_change_state(GstElement* element,
                                                           GstStateChange transition) {
    auto* self = GST_OVIX_MAIN_SRC(element);
    // The camera is opened before the parent change_state runs. When no camera matches, the change
    // fails and the parent is not called.
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !open_camera(self)) {
        std::string serial;
        {
            std::lock_guard lock(self->state->lock);
            serial = self->state->serial;
        }
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND,
                          ("No camera with the serial '%s'", serial.c_str()),
                          ("%s lists no such camera", ovix_sim::camera_list_env));
        return GST_STATE_CHANGE_FAILURE;
    }

    GstStateChangeReturn ret =
        GST_ELEMENT_CLASS(gst_ovix_main_src_parent_class)->change_state(element, transition);

    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
        // The parent failed after the camera was opened, so the open is undone.
        if (ret == GST_STATE_CHANGE_FAILURE) {
            close_camera(self);
        } else {
            g_signal_emit(self, signals[SIGNAL_DEVICE_OPEN], 0);
        }
        break;
    case GST_STATE_CHANGE_READY_TO_NULL:
        // "device-close" is emitted while the device is still open, so handlers can still use the
        // provider interface.
        g_signal_emit(self, signals[SIGNAL_DEVICE_CLOSE], 0);
        close_camera(self);
        break;
    default:
        break;
    }
    return ret;
}

// ---- base source --------------------------------------------------------------------------------

static GstCaps* gst_ovix_main_src_get_caps(GstBaseSrc* src, GstCaps* filter) {
    auto device = current_device(GST_OVIX_MAIN_SRC(src));
    // With an open camera the caps come from its modes, and before that from the template.
    GstCaps* caps = device ? ovix_sim::caps_of_camera(device->desc()) : template_caps();
    if (filter) {
        // INTERSECT_FIRST keeps the filter's order, so downstream's preferred structure stays
        // first.
        GstCaps* tmp = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = tmp;
    }
    return caps;
}

// Only the first structure is kept. Width and height go to the nearest value to 640x480, and a
// framerate to the nearest to 30/1. The base class then fixates the remaining fields, such as
// format.
static GstCaps* gst_ovix_main_src_fixate(GstBaseSrc* src, GstCaps* caps) {
    caps = gst_caps_make_writable(caps);
    caps = gst_caps_truncate(caps);
    GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_nearest_int(s, "width", 640);
    gst_structure_fixate_field_nearest_int(s, "height", 480);
    if (gst_structure_has_field(s, "framerate")) {
        gst_structure_fixate_field_nearest_fraction(s, "framerate", 30, 1);
    }
    return GST_BASE_SRC_CLASS(gst_ovix_main_src_parent_class)->fixate(src, caps);
}

// A mode matches on media type name, width, height, a format among its formats, and binning and
// skipping strings. A field missing from the caps compares as the empty string.
static bool mode_matches(const ovix_sim::stream_mode& mode, const GstStructure* s,
                         const std::string& format, int width, int height) {
    if (!gst_structure_has_name(s, mode.media_type.c_str()) || mode.width != width ||
        mode.height != height) {
        return false;
    }
    bool format_ok = false;
    for (const auto& f : mode.formats) {
        format_ok = format_ok || f == format;
    }
    const gchar* binning = gst_structure_get_string(s, "binning");
    const gchar* skipping = gst_structure_get_string(s, "skipping");
    return format_ok && mode.binning == (binning ? binning : "") &&
           mode.skipping == (skipping ? skipping : "");
}

static gboolean gst_ovix_main_src_set_caps(GstBaseSrc* src, GstCaps* caps) {
    auto* self = GST_OVIX_MAIN_SRC(src);
    auto* st = self->state;
    auto device = current_device(self);
    if (!device) {
        GST_ERROR_OBJECT(self, "caps set without an open camera");
        return FALSE;
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const gchar* format = gst_structure_get_string(s, "format");
    int width = 0, height = 0, fps_n = 0, fps_d = 1;
    if (format == nullptr || !gst_structure_get_int(s, "width", &width) ||
        !gst_structure_get_int(s, "height", &height)) {
        GST_ERROR_OBJECT(self, "incomplete caps %" GST_PTR_FORMAT, caps);
        return FALSE;
    }
    gst_structure_get_fraction(s, "framerate", &fps_n, &fps_d);

    // The loop keeps going after a match, so the last matching mode in the description is the one
    // checked.
    const ovix_sim::stream_mode* mode = nullptr;
    for (const auto& m : device->desc().modes) {
        if (mode_matches(m, s, format, width, height)) {
            mode = &m;
        }
    }
    if (mode == nullptr) {
        GST_ERROR_OBJECT(self, "camera %s has no mode for %" GST_PTR_FORMAT,
                         device->desc().serial.c_str(), caps);
        return FALSE;
    }

    st->fps = (fps_n > 0 && fps_d > 0) ? static_cast<double>(fps_n) / fps_d : 30.0;
    {
        std::lock_guard lock(st->lock);
        // 30/1 gives 33333333 ns. A framerate of 0 leaves GST_CLOCK_TIME_NONE, which turns off
        // pacing and makes the latency query fail.
        st->frame_duration = (fps_n > 0 && fps_d > 0)
                                 ? gst_util_uint64_scale_int(GST_SECOND, fps_d, fps_n)
                                 : GST_CLOCK_TIME_NONE;
    }
    const auto info = ovix_sim::lookup_format(format);
    // With 2 bytes per pixel, 640x480 needs 614400 bytes.
    st->frame_size = static_cast<std::size_t>(width) * info.bytes_per_pixel * height;

    std::string sim_file;
    {
        std::lock_guard lock(st->lock);
        sim_file = st->sim_file;
    }
    // Each negotiation closes the previous file first, then tells the device whether frames come
    // from a file.
    close_playback(st);
    device->set_playback(!sim_file.empty());
    if (!sim_file.empty()) {
        st->playback_fd = open(sim_file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (st->playback_fd < 0 || fstat(st->playback_fd, &info) != 0) {
            // errno is saved before the error macro, which may change it.
            const int error = errno;
            GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ,
                              ("Cannot open the frame file '%s'", sim_file.c_str()),
                              ("%s", g_strerror(error)));
            close_playback(st);
            return FALSE;
        }
        st->playback_path = sim_file;
        const auto length = static_cast<std::size_t>(info.st_size);
        if (length < st->frame_size) {
            GST_ELEMENT_ERROR(self, RESOURCE, READ,
                              ("The frame file '%s' is shorter than one frame (%" G_GSIZE_FORMAT
                               " bytes, one %s "
                               "frame of %dx%d needs %" G_GSIZE_FORMAT " bytes)",
                               sim_file.c_str(), length, format, width, height, st->frame_size),
                              (nullptr));
            close_playback(st);
            return FALSE;
        }
        // A 1000000-byte file of 307200-byte frames holds 3 frames, and the last 78400 bytes are
        // never played.
        st->playback_frames = length / st->frame_size;
        const std::size_t frames_length = st->playback_frames * st->frame_size;
        // Only the whole frames count against the limit, not the trailing bytes.
        if (frames_length <= playback_in_memory_limit) {
            auto copy = std::make_shared<playback_copy>(frames_length);
            // A file cut meanwhile is read frame by frame, which finds out how much is left.
            if (copy->valid() && read_frame(st->playback_fd, copy->data(), frames_length, 0)) {
                st->playback_memory = std::move(copy);
            }
        }
        GST_INFO_OBJECT(self, "playing %" G_GSIZE_FORMAT " frames of '%s'", st->playback_frames,
                        sim_file.c_str());
    } else if (!st->renderer.configure(format, width, height, device->desc().color)) {
        GST_ERROR_OBJECT(self, "cannot render %s at %dx%d", format, width, height);
        return FALSE;
    }
    GST_DEBUG_OBJECT(self, "streaming %" GST_PTR_FORMAT, caps);
    return TRUE;
}

// A live camera delivers a frame one frame time after it started exposing it.
static gboolean gst_ovix_main_src_query(GstBaseSrc* src, GstQuery* query) {
    if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) {
        return GST_BASE_SRC_CLASS(gst_ovix_main_src_parent_class)->query(src, query);
    }
    auto* st = GST_OVIX_MAIN_SRC(src)->state;
    int buffers;
    GstClockTime frame_duration;
    {
        std::lock_guard lock(st->lock);
        buffers = st->camera_buffers;
        frame_duration = st->frame_duration;
    }
    // Without a known frame duration the query is not answered.
    if (!GST_CLOCK_TIME_IS_VALID(frame_duration)) {
        return FALSE;
    }
    // The source is live, with a minimum of one frame duration and a maximum of one frame duration
    // per camera buffer.
    gst_query_set_latency(query, TRUE, frame_duration, frame_duration * buffers);
    return TRUE;
}

static gboolean gst_ovix_main_src_start(GstBaseSrc* src) {
    auto* st = GST_OVIX_MAIN_SRC(src)->state;
    // Each stream counts frames from 0 and lets the first paced frame anchor a new schedule.
    st->frame_index = 0;
    st->rebase = true;
    return TRUE;
}

static gboolean gst_ovix_main_src_stop(GstBaseSrc* src) {
    // Only the playback file is closed here; the camera stays open until READY to NULL.
    close_playback(GST_OVIX_MAIN_SRC(src)->state);
    return TRUE;
}

// Flags the device as flushing, and create turns a flushing wait result into GST_FLOW_FLUSHING.
static gboolean gst_ovix_main_src_unlock(GstBaseSrc* src) {
    if (auto device = current_device(GST_OVIX_MAIN_SRC(src))) {
        device->set_flushing(true);
    }
    return TRUE;
}

// Clears the flushing flag when the flush ends, so waiting for frames can go on.
static gboolean gst_ovix_main_src_unlock_stop(GstBaseSrc* src) {
    if (auto device = current_device(GST_OVIX_MAIN_SRC(src))) {
        device->set_flushing(false);
    }
    return TRUE;
}

static GstFlowReturn gst_ovix_main_src_create(GstPushSrc* src, GstBuffer** out) {
    auto* self = GST_OVIX_MAIN_SRC(src);
    auto* st = self->state;
    auto device = current_device(self);
    // A create without an open camera answers FLUSHING instead of an error.
    if (!device) {
        return GST_FLOW_FLUSHING;
    }
    bool free_run;
    {
        std::lock_guard lock(st->lock);
        free_run = st->free_run;
    }

    const int lose_after = device->desc().lose_after;
    // With lose_after 100, the camera is unplugged before frame index 100, the 101st frame, is
    // produced. Later calls do nothing because the unplugged flag is set.
    if (lose_after > 0 && st->frame_index >= static_cast<std::uint64_t>(lose_after)) {
        unplug(self);
    }

    using clock = std::chrono::steady_clock;
    // Pacing needs both free-run off and a framerate from the caps.
    const bool paced = !free_run && GST_CLOCK_TIME_IS_VALID(st->frame_duration);
    const auto frame_time =
        std::chrono::nanoseconds(static_cast<std::int64_t>(paced ? st->frame_duration : 0));
    // Without pacing the wait gets no deadline: time_point::max().
    auto deadline = clock::time_point::max();
    if (paced && !st->rebase) {
        const auto now = clock::now();
        deadline = st->paced_start + st->paced_index * frame_time;
        if (now >
            deadline + frame_time) { // held up for more than a frame: those frames are dropped
            // With 33.3 ms frames, paced_index 5 due at 166.7 ms and now at 300 ms, the index
            // jumps to 9, due at 300 ms. Frames 5 to 8 are skipped and leave a gap in the
            // timestamps.
            st->paced_index = static_cast<std::uint64_t>((now - st->paced_start) / frame_time);
            deadline = st->paced_start + st->paced_index * frame_time;
        }
    } else if (paced) {
        // The first paced frame waits for no time in the schedule; the schedule is anchored after
        // it arrives.
        deadline = clock::now(); // first paced frame: at once
    }
    const auto result = device->wait_for_frame(deadline);
    switch (result) {
    case ovix_sim::camera_device::wait_result::flushing:
        return GST_FLOW_FLUSHING;
    case ovix_sim::camera_device::wait_result::lost:
        GST_DEBUG_OBJECT(self, "camera gone, stopping the stream");
        // The unplug path has already posted the error on the bus.
        return GST_FLOW_FLUSHING; // the device-lost error is on the bus already
    default:
        break;
    }

    GstBuffer* buffer;
    // A descriptor is open only after set_caps opened a frame file.
    if (st->playback_fd >= 0) {
        buffer = read_playback_frame(self);
        if (buffer == nullptr) {
            return GST_FLOW_ERROR;
        }
    } else {
        buffer = gst_buffer_new_allocate(nullptr, st->renderer.frame_size(), nullptr);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            gst_buffer_unref(buffer);
            GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Cannot map a frame buffer"), (nullptr));
            return GST_FLOW_ERROR;
        }
        ovix_sim::frame_taken_over(map.data);
        const double mean =
            st->renderer.render(st->frame_index, st->fps, device->snapshot(), map.data);
        ovix_sim::frame_handed_on(map.data);
        gst_buffer_unmap(buffer, &map);
        // The mean the renderer returned for this frame is handed to the device's automatics after
        // rendering.
        device->run_automatics(mean);
    }

    // Running time now; without a clock (no pipeline) the stream's own count.
    GstClockTime now_rt =
        GST_CLOCK_TIME_IS_VALID(st->frame_duration) ? st->frame_index * st->frame_duration : 0;
    // With a clock, running time is clock time minus base time, clamped to 0 before the base time.
    if (GstClock* clk = gst_element_get_clock(GST_ELEMENT(self))) {
        const GstClockTime now = gst_clock_get_time(clk);
        const GstClockTime base = gst_element_get_base_time(GST_ELEMENT(self));
        now_rt = now > base ? now - base : 0;
        gst_object_unref(clk);
    }
    GstClockTime pts = now_rt;
    // Only a frame result under pacing keeps the schedule. The first one anchors it at the current
    // running time, and later ones step exactly one frame duration each.
    if (paced && result == ovix_sim::camera_device::wait_result::frame) {
        if (st->rebase) {
            st->rebase = false;
            st->paced_start = clock::now();
            st->paced_pts = now_rt;
            st->paced_index = 0;
        }
        // With paced_pts 1 s, paced_index 3 and 33.3 ms frames, the timestamp is 1.1 s.
        pts = st->paced_pts + st->paced_index * st->frame_duration;
        ++st->paced_index;
    } else {
        st->rebase = true; // free-running or triggered: pacing starts afresh afterwards
    }
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = st->frame_duration;
    // Offsets count frames in this stream: frame 7 covers 7 to 8.
    GST_BUFFER_OFFSET(buffer) = st->frame_index;
    GST_BUFFER_OFFSET_END(buffer) = st->frame_index + 1;
    ++st->frame_index;
    *out = buffer;
    return GST_FLOW_OK;
}

// ---- class --------------------------------------------------------------------------------------

static void gst_ovix_main_src_class_init(GstOvixMainSrcClass* klass) {
    auto* gobject_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);
    auto* basesrc_class = GST_BASE_SRC_CLASS(klass);
    auto* pushsrc_class = GST_PUSH_SRC_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(gst_ovix_main_src_debug, "ovixmainsrc", 0, "Simulated camera source");

    gobject_class->set_property = gst_ovix_main_src_set_property;
    gobject_class->get_property = gst_ovix_main_src_get_property;
    gobject_class->finalize = gst_ovix_main_src_finalize;

    // An empty or NULL serial opens the first listed camera.
    g_object_class_install_property(
        gobject_class, PROP_SERIAL,
        g_param_spec_string("serial", "Serial",
                            "Serial number of the camera to open (empty: the first camera)",
                            nullptr, GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    // Limited to 1 to 256 buffers.
    g_object_class_install_property(
        gobject_class, PROP_CAMERA_BUFFERS,
        g_param_spec_int(
            "camera-buffers", "Camera buffers", "Number of frame buffers the camera keeps", 1, 256,
            DEFAULT_PROP_CAMERA_BUFFERS, GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_SIM_FILE,
        g_param_spec_string(
            "sim-file", "Frame file",
            "File of raw frames in the negotiated format, played cyclically instead of the "
            "synthetic scene",
            nullptr, GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_SIM_FREE_RUN,
        g_param_spec_boolean(
            "sim-free-run", "Free run",
            "Push frames as fast as downstream accepts them, ignoring the frame rate",
            DEFAULT_PROP_SIM_FREE_RUN, GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    // Both signals have no class handler and no arguments; change_state emits them around opening
    // and closing the camera.
    signals[SIGNAL_DEVICE_OPEN] =
        g_signal_new("device-open", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
    signals[SIGNAL_DEVICE_CLOSE] =
        g_signal_new("device-close", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
    // The action signal runs unplug through the class slot, so an application can emit
    // "sim-unplug" to simulate losing the camera.
    klass->sim_unplug = unplug;
    signals[SIGNAL_SIM_UNPLUG] = g_signal_new("sim-unplug", G_TYPE_FROM_CLASS(klass),
                                              GSignalFlags(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
                                              G_STRUCT_OFFSET(GstOvixMainSrcClass, sim_unplug),
                                              nullptr, nullptr, nullptr, G_TYPE_NONE, 0);

    gst_element_class_set_static_metadata(
        element_class, "Simulated camera main source", "Source/Video",
        "Streams one simulated camera of the camera stack stand-in", "Caliqo developers");
    // The pad template takes its own reference to the caps, so the local reference is dropped
    // afterwards.
    GstCaps* caps = template_caps();
    gst_element_class_add_pad_template(
        element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    element_class->change_state = gst_ovix_main_src_change_state;
    basesrc_class->get_caps = gst_ovix_main_src_get_caps;
    basesrc_class->fixate = gst_ovix_main_src_fixate;
    basesrc_class->set_caps = gst_ovix_main_src_set_caps;
    basesrc_class->query = gst_ovix_main_src_query;
    basesrc_class->start = gst_ovix_main_src_start;
    basesrc_class->stop = gst_ovix_main_src_stop;
    basesrc_class->unlock = gst_ovix_main_src_unlock;
    basesrc_class->unlock_stop = gst_ovix_main_src_unlock_stop;
    pushsrc_class->create = gst_ovix_main_src_create;
}

static void gst_ovix_main_src_init(GstOvixMainSrc* self) {
    // The state is created before any property call can reach it. A live source in TIME format
    // produces no data in PAUSED.
    self->state = new main_src_state();
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}
