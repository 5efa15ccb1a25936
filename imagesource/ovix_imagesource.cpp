// The camera source: its pipeline and bus, opening and closing a camera, live start, pause and
// stop, video settings and the frames taken from the pipeline's end.

#include "imagesource/ovix_imagesource.h"

#include <algorithm>
#include <cstring>

#include <gst/app/gstappsink.h>
#include <spdlog/spdlog.h>

#include "base/pixel_format.h"
#include "helper/text.h"
#include "imagesource/device_state.h"
#include "imagesource/media_type_info.h"
#include "imagesource/ovix_property.h"
#include "imagesource/ovix_property_scan.h"
#include "imagesource/ovix_src_fmt.h"
#include "imagesource/source_registry.h"

namespace zor_imagesource {

namespace {

// image_type shares its numbers with the pixel formats, whose Bayer group is the one list.
bool is_bayer(image_type type) {
    return zorgx::is_bayer(static_cast<zorgx::PixelFormat>(type));
}

} // namespace

// Every source the program creates through this factory is a camera source.
std::shared_ptr<imagesource_base> create_image_source() {
    return std::make_shared<ovix_imagesource>();
}

// --- bus --------------------------------------------------------------------------------------

// Synchronous handler on the pipeline's bus, on the posting thread. Only the camera's
// device-lost error matters; every message is dropped afterwards, since nothing else reads the
// bus (a queued message would only pile up).
static GstBusSyncReply gstreamer_bus_callback(GstBus*, GstMessage* message, gpointer user_data) {
    // Non-error messages are dropped on the spot.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return GST_BUS_DROP;
    }

    GError* error = nullptr;
    gchar* debug = nullptr;
    // The debug string is freed unread, and the origin and message are copied before the error is
    // freed.
    gst_message_parse_error(message, &error, &debug);
    g_free(debug);
    const char* origin =
        GST_MESSAGE_SRC(message) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : nullptr;
    const std::string name = origin ? origin : "";
    const std::string text = (error && error->message) ? error->message : "";
    if (error) {
        g_error_free(error);
    }

    // Only an error from one of these three element names whose text starts with the prefix counts
    // as device loss; any other error is only logged.
    static constexpr const char* prefix = "Device lost (";
    if ((name == "ovixbin-source" || name == "ovixsrc-mainsrc" || name == "ovixmainsrc0") &&
        text.rfind(prefix, 0) == 0) {
        // The serial: the first non-empty piece of the text from its first "(" on, split at
        // "(" and ")".
        std::string serial;
        // Example: "Device lost (12345)" gives the piece "(12345)"; the "(" is skipped, "12345"
        // collected, and the ")" ends it. "Device lost ()" gives an empty serial and no call. find
        // always succeeds here because the prefix itself holds a "(".
        for (char c : text.substr(text.find('('))) {
            if (c == '(' || c == ')') {
                if (!serial.empty()) {
                    break;
                }
                continue;
            }
            serial += c;
        }
        if (!serial.empty() && user_data) {
            spdlog::warn("ovix_imagesource: device lost ({})", serial);
            // This runs synchronously on the thread that posted the error, not on the owner
            // thread.
            static_cast<ovix_imagesource*>(user_data)->device_lost();
        }
    } else {
        spdlog::warn("ovix_imagesource: pipeline error from '{}': {}", name, text);
    }
    return GST_BUS_DROP;
}

// --- construction -----------------------------------------------------------------------------

ovix_imagesource::ovix_imagesource() {
    // The check comes before registration, so a constructor that throws never leaves a registered
    // source.
    if (!gst_is_initialized()) {
        throw std::runtime_error("gstreamer is not initialized!");
    }
    register_source(this);
}

ovix_imagesource::~ovix_imagesource() {
    // The source leaves the registry before anything is torn down.
    unregister_source(this);
    try {
        if (opened) {
            close();
        }
    } catch (const std::exception& e) {
        spdlog::error("ovix_imagesource: closing failed on destruction: {}", e.what());
    }
    // Whatever close could not do: the pipeline must not call back into a destroyed source.
    release_properties();
    // release_pipeline and release_properties only act on what still exists, so after a successful
    // close they do nothing more.
    release_pipeline();
    release_deferred_property_references();
}

std::wstring ovix_imagesource::name() {
    // A closed source has an empty name.
    return opened ? device_id.name : std::wstring();
}

std::string ovix_imagesource::serialnumber() {
    if (!opened) {
        throw std::runtime_error("No device opened.");
    }
    return helper::wstring_to_utf8(device_id.serial);
}

// Operations that need frames require both an open camera and a selected format; set_videoformat
// clears the second while it searches.
void ovix_imagesource::check_device() {
    if (!opened) {
        throw std::runtime_error("no device open.");
    }
    if (!format_selected) {
        throw std::runtime_error("device not valid.");
    }
}

// --- pipeline ---------------------------------------------------------------------------------

void ovix_imagesource::create_pipeline() {
    // Any earlier pipeline goes first. Each element is sunk as soon as it exists, so a failure
    // before bin_add can unref them one by one through release_pipeline's else branch.
    release_pipeline();

    source = gst_element_factory_make("ovixsrc", "source");
    if (!source) {
        throw std::runtime_error(
            "'ovixsrc' could not be initialized! Check zorcamera installation");
    }
    gst_object_ref_sink(source);

    pipeline = gst_pipeline_new("pipeline");
    if (!pipeline) {
        release_pipeline();
        throw std::runtime_error("Failed to create pipeline.");
    }
    processing = gst_element_factory_make("ovixvarnis", "varnis");
    if (!processing) {
        release_pipeline();
        throw std::runtime_error("Failed to create varnis.");
    }
    gst_object_ref_sink(processing);
    capsfilter = gst_element_factory_make("capsfilter", nullptr);
    appsink = gst_element_factory_make("appsink", nullptr);
    if (capsfilter) {
        gst_object_ref_sink(capsfilter);
    }
    if (appsink) {
        gst_object_ref_sink(appsink);
    }
    if (!capsfilter || !appsink) {
        release_pipeline();
        throw std::runtime_error("Not all elements could be created.");
    }
    // The sink keeps at most one buffer, drops older ones and does not wait on the clock: a slow
    // handler sees the newest frame, not a backlog.
    g_object_set(appsink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);

    // The pipeline takes its own references; ours are dropped right after adding.
    gst_bin_add_many(GST_BIN(pipeline), source, processing, capsfilter, appsink, nullptr);
    for (GstElement* e : {source, processing, capsfilter, appsink}) {
        gst_object_unref(e);
    }
    // From here the pipeline owns the elements, so a link failure is released through the pipeline
    // branch of release_pipeline.
    if (!gst_element_link_many(source, processing, capsfilter, appsink, nullptr)) {
        release_pipeline();
        throw std::runtime_error("Elements could not be linked.");
    }

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    // The bus handler receives this source as user data; release_pipeline removes it before the
    // pipeline is dropped, so no message reaches a destroyed source.
    gst_bus_set_sync_handler(bus, gstreamer_bus_callback, this, nullptr);
    gst_object_unref(bus);
}

void ovix_imagesource::release_pipeline() {
    if (pipeline) {
        // The pipeline is taken to NULL first, so its streaming threads are stopped before the
        // last reference goes.
        if (get_state() != GST_STATE_NULL) {
            set_state_and_wait(GST_STATE_NULL);
        }
        GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
        // The elements belong to the pipeline here; clearing all five pointers keeps the else
        // branch from unreffing them again.
        pipeline = source = processing = capsfilter = appsink = nullptr;
    } else {
        for (GstElement** e : {&source, &processing, &capsfilter, &appsink}) {
            if (*e) {
                gst_object_unref(*e);
                *e = nullptr;
            }
        }
    }
    // Marks the pipeline for rebuilding at the next validate_device.
    dirty |= dirty_pipeline;
}

std::string ovix_imagesource::state_to_string(GstStateChangeReturn result) {
    switch (result) {
    case GST_STATE_CHANGE_FAILURE:
        return "GST_STATE_CHANGE_FAILURE";
    case GST_STATE_CHANGE_SUCCESS:
        return "GST_STATE_CHANGE_SUCCESS";
    case GST_STATE_CHANGE_ASYNC:
        return "GST_STATE_CHANGE_ASYNC";
    case GST_STATE_CHANGE_NO_PREROLL:
        return "GST_STATE_CHANGE_NO_PREROLL";
    default:
        return "UNKNOWN";
    }
}

GstState ovix_imagesource::get_state() {
    if (!pipeline) {
        return GST_STATE_NULL;
    }
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_NULL;
    // GST_CLOCK_TIME_NONE blocks until any pending asynchronous change has finished. NO_PREROLL,
    // the answer of live sources, counts as success.
    const auto result = gst_element_get_state(pipeline, &current, &pending, GST_CLOCK_TIME_NONE);
    if (result != GST_STATE_CHANGE_SUCCESS && result != GST_STATE_CHANGE_NO_PREROLL) {
        spdlog::error("Failed to fetch the current state due to GstStateChangeReturn = '{}'",
                      state_to_string(result));
    }
    return current;
}

bool ovix_imagesource::set_state(GstState state) {
    // A missing pipeline fails the same way and logs the same message as a refused change.
    if (!pipeline || gst_element_set_state(pipeline, state) == GST_STATE_CHANGE_FAILURE) {
        spdlog::error("Failed change the state of the pipeline: '{}'",
                      state_to_string(GST_STATE_CHANGE_FAILURE));
        return false;
    }
    return true;
}

bool ovix_imagesource::set_state_and_wait(GstState state) {
    if (!set_state(state)) {
        return false;
    }
    // The waiting is done by get_state's unbounded wait; true only when the state reached is the
    // one asked for.
    return get_state() == state;
}

// The dirty stages run in the order pipeline, format, properties, and an earlier stage may set a
// later one's bit, as a changed image type does for the properties.
void ovix_imagesource::validate_device() {
    if (dirty & dirty_pipeline) {
        create_pipeline();
        const std::string serial = helper::wstring_to_utf8(device_id.serial);
        // The serial is set while the pipeline is still in NULL, before the element reaches READY.
        g_object_set(source, "serial", serial.c_str(), nullptr);
        if (get_state() == GST_STATE_NULL && !set_state_and_wait(GST_STATE_READY)) {
            throw std::runtime_error("::validate_device: Failed to ensure ready state.");
        }
        g_object_set(source, "camera-buffers", 3, "do-timestamp", FALSE, nullptr);

        GstAppSinkCallbacks callbacks{};
        // A lambda without captures converts to the plain function pointer the C callback table
        // needs; the source travels as user data.
        callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
            return ovix_imagesource::new_frame_callback(GST_ELEMENT(sink), self);
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);

        // The modes are read once the element is in READY and stay until the pipeline is rebuilt.
        device_caps = ovix_helper::get_device_caps(source);
        dirty &= ~dirty_pipeline;
    }

    if (dirty & dirty_format) {
        const auto key = ovix_helper::framerate_key(current_fps);
        // For a format without rates current_fps is 0, so key 0 is looked up, and operator[] then
        // inserts and returns a default 0/0 entry.
        const ovix_helper::FrameRate rate = current_format.framerates[key];

        // Colour formats of a Bayer camera are demosaiced by the element: it must ask the
        // camera for its mosaic, not for a format the camera has ready-made. Formats the
        // camera delivers as they are (YUV422, mono) need the restriction off, or the element
        // finds no input for them; a Bayer format passes either way and leaves it as it is.
        if (current_format.bytes_per_pixel > 2) {
            // The whole offered list is checked, not the chosen format: any Bayer type there marks
            // a Bayer camera.
            const auto offered = videoformat_descs();
            if (std::any_of(offered.begin(), offered.end(),
                            [](const video_format& f) { return is_bayer(f.type); })) {
                g_object_set(processing, "force-bayer-input", TRUE, nullptr);
            }
        } else if (!is_bayer(current_format.type)) {
            g_object_set(processing, "force-bayer-input", FALSE, nullptr);
        }

        // The filter asks for exactly the chosen media type, format and size.
        GstCaps* caps =
            gst_caps_new_simple(current_format.media_type.c_str(), "format", G_TYPE_STRING,
                                current_format.format.c_str(), "width", G_TYPE_INT,
                                static_cast<int>(current_format.width), "height", G_TYPE_INT,
                                static_cast<int>(current_format.height), nullptr);
        if (!caps) {
            throw ovix_imagesource_exception("Failed to create videoformat.");
        }
        // Binning and skipping go into the caps only when the format carries both.
        if (!current_format.binning.empty() && !current_format.skipping.empty()) {
            gst_caps_set_simple(caps, "binning", G_TYPE_STRING, current_format.binning.c_str(),
                                "skipping", G_TYPE_STRING, current_format.skipping.c_str(),
                                nullptr);
        }
        // A format without frame rates leaves the rate to negotiation (0/0 is no fraction).
        if (rate.denominator != 0) {
            gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, rate.numerator,
                                rate.denominator, nullptr);
        }
        g_object_set(capsfilter, "caps", caps, nullptr);
        gst_caps_unref(caps);

        // The property tree is rebuilt only when the image type changes, not for a new size or
        // rate of the same type.
        if (previous_format.type != current_format.type) {
            dirty |= dirty_properties;
        }
        dirty &= ~dirty_format;
    }

    if (dirty & dirty_properties) {
        release_properties();
        init_properties();
        dirty &= ~dirty_properties;
    }
}

// --- open / close -----------------------------------------------------------------------------

void ovix_imagesource::open(const std::wstring& unique_name) {
    if (!gst_is_initialized()) {
        throw std::runtime_error("GStreamer is not initialized!");
    }
    if (opened) {
        close();
    }

    // probe_cameras refreshes the list, and throws when the camera stack is missing; the match is
    // by unique name.
    for (const auto& device : probe_cameras()) {
        if (device.uniqueName() == unique_name) {
            open(device);
            return;
        }
    }
    throw std::runtime_error("Device does not exist.");
}

void ovix_imagesource::open(const DeviceID& device) {
    // A camera that is open goes first: its pipeline and property tree belong to it.
    if (opened) {
        close();
    }
    device_id = device;
    // The format bit is cleared so that validate_device only builds the pipeline and reads the
    // caps; no format is chosen yet.
    dirty &= ~dirty_format;
    dirty |= dirty_pipeline;

    try {
        validate_device();
    } catch (const std::exception& e) {
        spdlog::error("ovix_imagesource::open: {}", e.what());
        // Never leave the camera busy.
        release_properties();
        release_pipeline();
        // All bits set means the next validate_device rebuilds every stage.
        dirty = 0xFFFFFFFFu;
        throw std::runtime_error("Failed to open device.");
    }

    // The format stage is marked again so that the first set_videoformat sends its caps.
    dirty |= dirty_format;
    // A camera starts at full resolution; a mode chosen for the camera opened before may not
    // exist on this one (its stored state brings its own mode back).
    binning_mode = BinningSkippingDesc{1, 1, 1};
    // Both lists are built from device_caps, read by the validate_device above.
    try {
        initialize_binning_descs();
        initialize_videoformat_descs();
    } catch (...) {
        release_properties();
        release_pipeline();
        dirty = 0xFFFFFFFFu;
        throw;
    }

    opened = true;
    lost = false;

    // RGB32 is preferred; set_videoformat runs validate_device, which clears dirty_format, so the
    // fallback below applies only when no RGB32 format exists.
    for (const auto& f : formats) {
        if (f.type == image_type::RGB32) {
            set_videoformat(f.name);
            break;
        }
    }
    if ((dirty & dirty_format) && !formats.empty()) {
        set_videoformat(formats.front().name);
    }

    spdlog::info("Device opened: {}", helper::wstring_to_utf8(device_id.uniqueName()));
}

void ovix_imagesource::close() {
    if (!opened) {
        return;
    }
    // Live delivery ends before the pipeline goes to NULL; the format state is cleared so
    // check_device refuses until the next open.
    stop();
    set_state_and_wait(GST_STATE_NULL);

    format_selected = false;
    formats.clear();
    current_format = fmt_desc{};

    release_properties();
    release_pipeline();
    opened = false;
}

void ovix_imagesource::release_properties() {
    property_items.clear();
    release_deferred_property_references();
}

// --- live -------------------------------------------------------------------------------------

void ovix_imagesource::start() {
    check_device();
    if (running) {
        return;
    }
    validate_device();
    if (!set_state_and_wait(GST_STATE_PLAYING)) {
        throw std::runtime_error("Failed to start live.");
    }
    // running is set under the frame mutex so that the locked check in new_frame_callback sees a
    // settled value.
    std::lock_guard lock(mutex);
    running = true;
    paused = false;
}

// The flags and the saved state change under the frame mutex, so no frame is being delivered
// meanwhile. The state change comes after the lock is released, so a frame callback waiting on the
// mutex can finish while the pipeline winds down.
void ovix_imagesource::halt(bool pausing) {
    {
        std::lock_guard lock(mutex);
        if (pausing) {
            // Pausing leaves running true; frames stop because the pipeline leaves PLAYING.
            paused = true;
        } else {
            running = paused = false;
        }
        try {
            // The device state is saved at every stop and pause.
            saved_state = save_device_state(this);
        } catch (const std::exception& e) {
            // The camera must stop all the same.
            spdlog::error("ovix_imagesource: failed to save the device state: {}", e.what());
        }
    }
    if (!set_state_and_wait(GST_STATE_READY)) {
        throw std::runtime_error(pausing ? "Failed to pause live." : "Failed to stop live.");
    }
}

void ovix_imagesource::stop() {
    if (!running) {
        return;
    }
    halt(false);
}

void ovix_imagesource::pause() {
    if (paused) {
        return;
    }
    halt(true);
}

void ovix_imagesource::resume() {
    if (!paused) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        paused = false;
    }
    validate_device();
    // When PLAYING is refused, the pipeline is taken fully down to NULL and started once more; a
    // second refusal throws.
    if (!set_state_and_wait(GST_STATE_PLAYING)) {
        if (!set_state_and_wait(GST_STATE_NULL)) {
            throw std::runtime_error("resume(): Failed to stop live in fallback.");
        }
        if (!set_state_and_wait(GST_STATE_PLAYING)) {
            throw std::runtime_error("resume(): Failed to start live in fallback.");
        }
    }
}

void ovix_imagesource::device_lost() {
    // These flags are set on the bus thread without the frame mutex. running false makes the frame
    // callback ignore later samples; opened stays true, so close() still tears the pipeline down.
    running = false;
    opened = true;
    lost = true;
    if (on_device_lost) {
        on_device_lost(this);
    }
}

GstFlowReturn ovix_imagesource::new_frame_callback(GstElement* sink, gpointer user_data) {
    auto* self = static_cast<ovix_imagesource*>(user_data);
    // A cheap unlocked check first, then again under the lock, since halt may have cleared running
    // in between.
    if (!self->running) {
        // The sample is left in the sink; with max-buffers 1 and drop it is simply replaced by the
        // next one.
        return GST_FLOW_OK;
    }
    std::lock_guard lock(self->mutex);
    if (!self->running) {
        return GST_FLOW_OK;
    }
    self->deliver_sample(sink);
    return GST_FLOW_OK;
}

// The same delivery for callers that pass the sink themselves; it always returns 0.
int ovix_imagesource::callback(GstElement* sink) {
    if (running) {
        std::lock_guard lock(mutex);
        deliver_sample(sink);
    }
    return 0;
}

void ovix_imagesource::deliver_sample(GstElement* sink) {
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample) {
        return;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_sample_unref(sample);
        return;
    }

    image_descriptor frame;
    frame.type = current_format.type;
    frame.width = current_format.width;
    frame.height = current_format.height;
    // Rows are assumed packed: 640 pixels at 4 bytes give a pitch of 2560 and, for 480 rows,
    // 1228800 needed bytes.
    frame.pitch = current_format.width * current_format.bytes_per_pixel;
    frame.bottom_up = false;
    frame.data = map.data;

    const std::size_t needed = static_cast<std::size_t>(frame.pitch) * frame.height;
    // A buffer shorter than the chosen format needs is dropped with a warning instead of reaching
    // the handler.
    if (map.size < needed) {
        spdlog::warn("ovix_imagesource: dropped a frame of {} bytes, {} needs {}", map.size,
                     current_format.name, needed);
    } else if (on_frame) {
        on_frame(frame);
    }

    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
}

// --- formats ----------------------------------------------------------------------------------

void ovix_imagesource::initialize_binning_descs() {
    // Only caps with a binning factor of 2 or more, or a skipping factor above 1, yield modes.
    // Keys pack the factors: skipping 2x2 gives 2 + 512 = 514, binning 2x2 gives 514 + 4096 =
    // 4610. try_emplace keeps the first entry for a repeated key.
    binning_modes.clear();
    for (const auto& c : device_caps) {
        const auto bh = static_cast<std::uint32_t>(c.binning_horizontal);
        const auto bv = static_cast<std::uint32_t>(c.binning_vertical);
        if (bh < 2 && bv < 2) {
            const auto h = static_cast<std::uint32_t>(c.skipping_horizontal);
            const auto v = static_cast<std::uint32_t>(c.skipping_vertical);
            if (h <= 1 && v <= 1) {
                continue;
            }
            binning_modes.try_emplace(h + 256u * v, BinningSkippingDesc{h, v, 0});
        } else {
            binning_modes.try_emplace(bh + 256u * bv + 4096u, BinningSkippingDesc{bh, bv, 1});
        }
    }
}

void ovix_imagesource::initialize_videoformat_descs() {
    formats.clear();
    const auto h = binning_mode.horizontal;
    const auto v = binning_mode.vertical;
    for (const auto& c : device_caps) {
        const auto bh = static_cast<std::uint32_t>(c.binning_horizontal);
        const auto bv = static_cast<std::uint32_t>(c.binning_vertical);
        const auto sh = static_cast<std::uint32_t>(c.skipping_horizontal);
        const auto sv = static_cast<std::uint32_t>(c.skipping_vertical);
        bool belongs = false;
        // Full resolution takes caps whose binning and skipping factors are all 1 or absent;
        // otherwise a binning mode matches the binning factors and a skipping mode the skipping
        // factors.
        if (h < 2 && v < 2) {
            belongs = bh <= 1 && bv <= 1 && sh <= 1 && sv <= 1;
        } else if (binning_mode.binning != 0) {
            belongs = bh == h && bv == v;
        } else {
            belongs = sh == h && sv == v;
        }
        if (!belongs) {
            continue;
        }

        for (const auto& format : c.formats) {
            // A caps format name maps to one or more image types; names outside the table are
            // skipped.
            auto types = ovix_src_fmt_dict.find(format);
            if (types == ovix_src_fmt_dict.end()) {
                continue;
            }
            for (image_type t : types->second) {
                const auto width = static_cast<std::uint32_t>(c.width);
                const auto height = static_cast<std::uint32_t>(c.height);
                // The first caps structure for a type and size wins; a later one with the same
                // type and size is dropped, and its rates are not merged.
                if (std::any_of(formats.begin(), formats.end(), [&](const fmt_desc& f) {
                        return f.type == t && f.width == width && f.height == height;
                    })) {
                    continue;
                }
                auto info = media_type_info_dict.find(t);
                if (info == media_type_info_dict.end()) {
                    continue;
                }
                fmt_desc desc;
                desc.width = width;
                desc.height = height;
                desc.bytes_per_pixel = static_cast<std::uint32_t>(info->second.bytes_per_pixel);
                desc.type = t;
                desc.name = make_video_format_name(t, width, height);
                desc.format = info->second.format;
                desc.media_type = info->second.media_type;
                desc.binning = c.binning;
                desc.skipping = c.skipping;
                for (const auto& rate : c.framerates) {
                    // Rates are keyed in thousandths, so two rates with the same key keep the last
                    // one.
                    desc.framerates[ovix_helper::framerate_key(rate)] = rate;
                }
                formats.push_back(std::move(desc));
            }
        }
    }
    if (formats.empty()) {
        throw std::runtime_error(
            "Videoformat descs initialization failed -> No supported videoformats.");
    }
    // When any Bayer type is offered, MONO8 is removed from the list.
    if (std::any_of(formats.begin(), formats.end(),
                    [](const fmt_desc& f) { return is_bayer(f.type); })) {
        formats.erase(std::remove_if(formats.begin(), formats.end(),
                                     [](const fmt_desc& f) { return f.type == image_type::MONO8; }),
                      formats.end());
    }
}

std::vector<video_format> ovix_imagesource::videoformat_descs() {
    // Converted one by one, in list order.
    return {formats.begin(), formats.end()};
}

void ovix_imagesource::set_videoformat(const std::string& format_name) {
    if (!opened) {
        throw std::runtime_error("No device opened.");
    }
    if (running) {
        throw std::runtime_error("Videoformat: Option is not available in live mode");
    }
    // Cleared before the lookup, so an unknown name leaves the source invalid until a later
    // successful selection.
    format_selected = false;
    auto found = std::find_if(formats.begin(), formats.end(),
                              [&](const fmt_desc& f) { return f.name == format_name; });
    if (found == formats.end()) {
        throw std::runtime_error("Videoformat: Value is not available.");
    }
    dirty |= dirty_format;
    format_selected = true;
    previous_format = current_format;
    current_format = *found;
    // framerates() runs check_device, which is why format_selected is set before; the lowest rate
    // becomes the default, since the list comes sorted.
    const auto rates = framerates();
    current_fps = rates.empty() ? 0.0f : rates.front();
    validate_device();
}

std::vector<float> ovix_imagesource::framerates() {
    check_device();
    std::vector<float> result;
    // Entries with a zero denominator, such as the 0/0 inserted by validate_device's lookup, are
    // not offered.
    for (const auto& [key, rate] : current_format.framerates) {
        if (rate.denominator != 0) {
            // Keys go back to frames per second: 29970 gives 29.97.
            result.push_back(static_cast<float>(key) / 1000.0f);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

void ovix_imagesource::set_framerate(float fps) {
    check_device();
    if (running) {
        throw std::runtime_error("Not available in live mode");
    }
    // Example: 7.5 gives key 7500, found when the format offers 15/2.
    const auto key = ovix_helper::framerate_key(fps);
    auto it = current_format.framerates.find(key);
    if (it == current_format.framerates.end() || it->second.denominator == 0) {
        throw std::runtime_error("fps value not valid");
    }
    dirty |= dirty_format;
    current_fps = fps;
    validate_device();
}

std::vector<BinningSkippingDesc> ovix_imagesource::BinningSkippingValues() {
    // Full resolution {1, 1, 1} always comes first, then the modes in key order.
    std::vector<BinningSkippingDesc> result{{1, 1, 1}};
    for (const auto& [key, mode] : binning_modes) {
        result.push_back(mode);
    }
    return result;
}

void ovix_imagesource::setBinningSkippingValue(BinningSkippingDesc& mode) {
    if (!opened) {
        throw std::runtime_error("ovix_imagesource::setBinningSkippingValue(): No device opened.");
    }
    if (running) {
        throw std::runtime_error(
            "ovix_imagesource::setBinningSkippingValue(): Option is not available in live mode");
    }
    // Factors of at most 1 need no table entry: they select full resolution.
    if (!(mode.horizontal <= 1 && mode.vertical <= 1)) {
        const std::uint32_t key =
            mode.horizontal + 256u * mode.vertical + (mode.binning != 0 ? 4096u : 0u);
        if (binning_modes.find(key) == binning_modes.end()) {
            throw std::runtime_error("not available");
        }
    }
    binning_mode = mode;
    // Only the offered list is rebuilt for the new mode; current_format stays as it was until
    // set_videoformat picks one from the new list.
    initialize_videoformat_descs();
}

// --- properties -------------------------------------------------------------------------------

void ovix_imagesource::init_properties() {
    // The tree is cleared, then the source element is scanned before the processing element.
    release_properties();
    if (source) {
        init_properties(source);
    }
    if (processing) {
        init_properties(processing);
    }
}

void ovix_imagesource::init_properties(GstElement* element) {
    // The element's properties become items of this source's property tree.
    scan_ovix_properties(*this, element);
}

} // namespace zor_imagesource
