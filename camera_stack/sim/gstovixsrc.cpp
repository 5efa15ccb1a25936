// "ovixsrc" and "ovixbin": bins that wrap one "ovixmainsrc" and forward its properties, property
// provider and device signals.

#include "camera_stack/sim/gstovixsrc.h"

#include "camera_stack/sim/gstovixmainsrc.h"
#include "ovix/ovix-property.h"

// Debug category for both bins; it is set up in gst_ovix_src_class_init, so it exists once either
// type's class has been initialized.
GST_DEBUG_CATEGORY_STATIC(gst_ovix_src_debug);
#define GST_CAT_DEFAULT gst_ovix_src_debug

namespace {

// Properties forwarded unchanged to the inner source.
const char* const forwarded_properties[] = {"serial", "camera-buffers", "do-timestamp", "sim-file",
                                            "sim-free-run"};

// Indices into src_signals; LAST_SIGNAL is the count and sizes that array.
enum {
    SIGNAL_DEVICE_OPEN,
    SIGNAL_DEVICE_CLOSE,
    SIGNAL_SIM_UNPLUG,
    LAST_SIGNAL,
};

// Signal ids filled in by gst_ovix_src_class_init; "ovixbin" uses the same ids because signals
// registered on a type also apply to its subtypes.
guint src_signals[LAST_SIGNAL];

// The ghost "src" pad of either bin is made from this template: Bayer, or raw
// GRAY8/GRAY16_LE/YUY2, each 2 to 16384 pixels per side and up to 10000 frames per second.
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(
        "video/x-bayer, width=(int)[ 2, 16384 ], height=(int)[ 2, 16384 ], "
        "framerate=(fraction)[ 0/1, 10000/1 ]; "
        "video/x-raw, format=(string){ GRAY8, GRAY16_LE, YUY2 }, width=(int)[ 2, 16384 ], "
        "height=(int)[ 2, 16384 ], framerate=(fraction)[ 0/1, 10000/1 ]"));

} // namespace

// Both bins share one layout: the inner source, added to the bin and borrowed here.
struct GstOvixSrc {
    GstBin parent;
    // The inner source, held by the bin once gst_bin_add has taken it, so this pointer owns no
    // reference; it is null from init until constructed runs.
    GstElement* inner;
};

struct GstOvixSrcClass {
    GstBinClass parent_class;
    // Class slot that G_STRUCT_OFFSET names as the default handler of "sim-unplug", so emitting
    // that signal on the bin calls whatever is stored here.
    void (*sim_unplug)(GstOvixSrc* self);
    const char* inner_name; // name of the inner source, one the device-lost report is known by
};

static void gst_ovix_src_provider_init(gpointer g_iface, gpointer);

// Also gives gst_ovix_src_parent_class, used when constructed chains up, and attaches the property
// provider interface to both bins.
G_DEFINE_TYPE_WITH_CODE(GstOvixSrc, gst_ovix_src, GST_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(OVIX_TYPE_PROPERTY_PROVIDER,
                                              gst_ovix_src_provider_init))

#define GST_OVIX_SRC(obj) (reinterpret_cast<GstOvixSrc*>(obj))

namespace {

// Adds an inner source named `inner_name` with a ghost "src" pad to `bin`.
GstElement* add_inner_source(GstBin* bin, const char* inner_name, GstPadTemplate* templ) {
    // The inner source gets the class's inner name, so the same code yields "ovixsrc-mainsrc"
    // inside "ovixsrc" and "ovixbin-source" inside "ovixbin".
    GstElement* inner =
        GST_ELEMENT(g_object_new(GST_TYPE_OVIX_MAIN_SRC, "name", inner_name, nullptr));
    // The bin sinks the new element's floating reference and from here on owns it.
    gst_bin_add(bin, inner);
    GstPad* target = gst_element_get_static_pad(inner, "src");
    // The ghost pad keeps its own link to the target, so the reference returned by
    // gst_element_get_static_pad can be dropped on the next line.
    GstPad* ghost = gst_ghost_pad_new_from_template("src", target, templ);
    gst_object_unref(target);
    // The element takes the floating ghost pad.
    gst_element_add_pad(GST_ELEMENT(bin), ghost);
    return inner;
}

// Copies the spec of each forwarded property from the inner source's class, giving ids 1 to 5 in
// array order; the set and get handlers depend on that order. Referencing the class makes sure its
// properties are installed even before any inner source exists.
void install_forwarded_properties(GObjectClass* gobject_class) {
    GObjectClass* inner_class = G_OBJECT_CLASS(g_type_class_ref(GST_TYPE_OVIX_MAIN_SRC));
    guint id = 1;
    for (const char* name : forwarded_properties) {
        GParamSpec* inner = g_object_class_find_property(inner_class, name);
        GParamSpec* copy = nullptr;
        // Every copy is a plain read-write property, whatever flags the inner spec carries; only
        // the nick, blurb, default and, for integers, the range are taken over.
        const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
        // Only string and integer specs are checked; every other forwarded property is copied as a
        // boolean.
        if (G_IS_PARAM_SPEC_STRING(inner)) {
            copy = g_param_spec_string(name, g_param_spec_get_nick(inner),
                                       g_param_spec_get_blurb(inner),
                                       G_PARAM_SPEC_STRING(inner)->default_value, flags);
        } else if (G_IS_PARAM_SPEC_INT(inner)) {
            auto* p = G_PARAM_SPEC_INT(inner);
            copy =
                g_param_spec_int(name, g_param_spec_get_nick(inner), g_param_spec_get_blurb(inner),
                                 p->minimum, p->maximum, p->default_value, flags);
        } else {
            copy = g_param_spec_boolean(name, g_param_spec_get_nick(inner),
                                        g_param_spec_get_blurb(inner),
                                        G_PARAM_SPEC_BOOLEAN(inner)->default_value, flags);
        }
        // The first name, "serial", gets id 1 and the last, "sim-free-run", gets id 5.
        g_object_class_install_property(gobject_class, id++, copy);
    }
    // Releases the class reference taken above.
    g_type_class_unref(inner_class);
}

void forward_set_property(GObject* object, guint prop_id, const GValue* value, GParamSpec* pspec) {
    // Valid ids are 1 to 5; for example, id 3 maps to forwarded_properties[2], "do-timestamp". Any
    // other id only warns.
    if (prop_id < 1 || prop_id > G_N_ELEMENTS(forwarded_properties)) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        return;
    }
    // g_object_new sets properties that are not construct properties only after constructed has
    // run, so inner already exists when a property given at creation arrives here.
    g_object_set_property(G_OBJECT(GST_OVIX_SRC(object)->inner), forwarded_properties[prop_id - 1],
                          value);
}

void forward_get_property(GObject* object, guint prop_id, GValue* value, GParamSpec* pspec) {
    if (prop_id < 1 || prop_id > G_N_ELEMENTS(forwarded_properties)) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        return;
    }
    g_object_get_property(G_OBJECT(GST_OVIX_SRC(object)->inner), forwarded_properties[prop_id - 1],
                          value);
}

// Every provider call on the bin is answered by the inner source, which is cast to the provider
// interface.
OvixPropertyProvider* inner_provider(OvixPropertyProvider* self) {
    return OVIX_PROPERTY_PROVIDER(GST_OVIX_SRC(self)->inner);
}

// Runs when the inner source emits "device-open" and emits the bin's own signal, so applications
// only need to connect to the bin.
void reemit_device_open(GstElement*, gpointer bin) {
    g_signal_emit(bin, src_signals[SIGNAL_DEVICE_OPEN], 0);
}

void reemit_device_close(GstElement*, gpointer bin) {
    g_signal_emit(bin, src_signals[SIGNAL_DEVICE_CLOSE], 0);
}

// Default handler of the bin's "sim-unplug" action; it emits the signal of the same name on the
// inner source.
void forward_unplug(GstOvixSrc* self) {
    g_signal_emit_by_name(self->inner, "sim-unplug");
}

} // namespace

static void gst_ovix_src_provider_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<OvixPropertyProviderInterface*>(g_iface);
    // Each slot is a lambda without captures, which converts to the plain function pointer the
    // interface expects, and only forwards to the inner source with the same arguments and error
    // pointer.
    iface->get_ovix_property_names = [](OvixPropertyProvider* self, GError** err) {
        return ovix_property_provider_get_ovix_property_names(inner_provider(self), err);
    };
    iface->get_ovix_property = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        return ovix_property_provider_get_ovix_property(inner_provider(self), name, err);
    };
    iface->set_boolean = [](OvixPropertyProvider* self, const gchar* name, gboolean value,
                            GError** err) {
        ovix_property_provider_set_boolean(inner_provider(self), name, value, err);
    };
    iface->set_integer = [](OvixPropertyProvider* self, const gchar* name, gint64 value,
                            GError** err) {
        ovix_property_provider_set_integer(inner_provider(self), name, value, err);
    };
    iface->set_float = [](OvixPropertyProvider* self, const gchar* name, gdouble value,
                          GError** err) {
        ovix_property_provider_set_float(inner_provider(self), name, value, err);
    };
    iface->set_enumeration = [](OvixPropertyProvider* self, const gchar* name, const gchar* value,
                                GError** err) {
        ovix_property_provider_set_enumeration(inner_provider(self), name, value, err);
    };
    iface->set_command = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        ovix_property_provider_set_command(inner_provider(self), name, err);
    };
    iface->get_boolean = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        return ovix_property_provider_get_boolean(inner_provider(self), name, err);
    };
    iface->get_integer = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        return ovix_property_provider_get_integer(inner_provider(self), name, err);
    };
    iface->get_float = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        return ovix_property_provider_get_float(inner_provider(self), name, err);
    };
    iface->get_enumeration = [](OvixPropertyProvider* self, const gchar* name, GError** err) {
        return ovix_property_provider_get_enumeration(inner_provider(self), name, err);
    };
}

static void gst_ovix_src_constructed(GObject* object);

static void gst_ovix_src_class_init(GstOvixSrcClass* klass) {
    auto* gobject_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(gst_ovix_src_debug, "ovixsrc", 0, "Simulated camera source");

    // The inner source is built in constructed; see the comment there.
    gobject_class->constructed = gst_ovix_src_constructed;
    gobject_class->set_property = forward_set_property;
    gobject_class->get_property = forward_get_property;
    // This must come after the two handlers are set, because GObject refuses to install a writable
    // property on a class without set_property.
    install_forwarded_properties(gobject_class);

    src_signals[SIGNAL_DEVICE_OPEN] =
        g_signal_new("device-open", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
    src_signals[SIGNAL_DEVICE_CLOSE] =
        g_signal_new("device-close", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
    klass->sim_unplug = forward_unplug;
    // The default inner name; gst_ovix_bin_class_init, which runs later for the subclass, replaces
    // it.
    klass->inner_name = "ovixsrc-mainsrc";
    // G_SIGNAL_ACTION lets applications trigger an unplug with g_signal_emit_by_name on the bin.
    src_signals[SIGNAL_SIM_UNPLUG] = g_signal_new(
        "sim-unplug", G_TYPE_FROM_CLASS(klass), GSignalFlags(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
        G_STRUCT_OFFSET(GstOvixSrcClass, sim_unplug), nullptr, nullptr, nullptr, G_TYPE_NONE, 0);

    gst_element_class_set_static_metadata(
        element_class, "Simulated camera source", "Source/Video",
        "A simulated industrial camera of the camera stack stand-in", "Caliqo developers");
    // gst_ovix_src_constructed looks this template up by the name "src" when it builds the ghost
    // pad.
    gst_element_class_add_static_pad_template(element_class, &src_template);
}

static void gst_ovix_src_init(GstOvixSrc* self) {
    // Stays null until gst_ovix_src_constructed runs, after every instance init.
    self->inner = nullptr;
}

// The inner source is made here rather than in init: only now is the class the final one, so
// "ovixbin" gets its own inner name.
static void gst_ovix_src_constructed(GObject* object) {
    // Chains up before building the inner source, so the bin is fully constructed before children
    // are added.
    G_OBJECT_CLASS(gst_ovix_src_parent_class)->constructed(object);
    auto* self = GST_OVIX_SRC(object);
    // The class of the instance, not GstOvixSrcClass itself, so for an "ovixbin" the inner name
    // read here is "ovixbin-source".
    auto* klass = reinterpret_cast<GstOvixSrcClass*>(G_OBJECT_GET_CLASS(object));
    // A subclass inherits its parent's pad templates, so "ovixbin" finds the "src" template here
    // as well.
    GstPadTemplate* templ = gst_element_class_get_pad_template(GST_ELEMENT_CLASS(klass), "src");
    self->inner = add_inner_source(GST_BIN(self), klass->inner_name, templ);
    // Both handlers get the bin as user data and re-emit on it.
    g_signal_connect(self->inner, "device-open", G_CALLBACK(reemit_device_open), self);
    g_signal_connect(self->inner, "device-close", G_CALLBACK(reemit_device_close), self);
}

// ---- ovixbin
// --------------------------------------------------------------------------------------

struct GstOvixBin {
    // Adds no fields; all state lives in GstOvixSrc.
    GstOvixSrc parent;
};

struct GstOvixBinClass {
    GstOvixSrcClass parent_class;
};

// Inherits the forwarded properties, the signals, the provider interface and constructed from
// "ovixsrc".
G_DEFINE_TYPE(GstOvixBin, gst_ovix_bin, GST_TYPE_OVIX_SRC)

static void gst_ovix_bin_class_init(GstOvixBinClass* klass) {
    // Read by gst_ovix_src_constructed through the instance's class.
    reinterpret_cast<GstOvixSrcClass*>(klass)->inner_name = "ovixbin-source";
    gst_element_class_set_static_metadata(
        GST_ELEMENT_CLASS(klass), "Simulated camera bin", "Source/Video/Bin",
        "Bin around a simulated camera of the camera stack stand-in", "Caliqo developers");
}

// Nothing to set up; the inner source is created by the parent's constructed.
static void gst_ovix_bin_init(GstOvixBin*) {}
