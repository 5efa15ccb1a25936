// The test GObject class that implements the property-provider interface over an embedded
// provider.

#include "test_provider_object.h"

namespace {

// Instance struct; parent must stay first so that the reinterpret_casts from GObject* and
// OvixPropertyProvider* land on it. Each object owns its provider from init to finalize.
struct TestProviderObj {
    GObject parent;
    ovixprop1_gobj::ovix_property_provider* provider;
};

struct TestProviderObjClass {
    GObjectClass parent_class;
};

// The interface's self pointer is the object itself, so the cast reaches the embedded provider.
// fill_provider_interface takes this accessor as a template argument.
ovixprop1_gobj::ovix_property_provider* get_provider(OvixPropertyProvider* self) {
    return reinterpret_cast<TestProviderObj*>(self)->provider;
}

void test_provider_obj_iface_init(OvixPropertyProviderInterface* iface) {
    ovixprop1_gobj::fill_provider_interface<get_provider>(iface);
}

G_DEFINE_TYPE_WITH_CODE(TestProviderObj, test_provider_obj, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(OVIX_TYPE_PROPERTY_PROVIDER,
                                              test_provider_obj_iface_init))

void test_provider_obj_finalize(GObject* obj) {
    // The provider is deleted before chaining up, while the instance struct is still valid.
    delete reinterpret_cast<TestProviderObj*>(obj)->provider;
    G_OBJECT_CLASS(test_provider_obj_parent_class)->finalize(obj);
}

void test_provider_obj_class_init(TestProviderObjClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = test_provider_obj_finalize;
}

void test_provider_obj_init(TestProviderObj* self) {
    // Runs once per g_object_new, so each object starts with its own empty provider.
    self->provider = new ovixprop1_gobj::ovix_property_provider();
}

} // namespace

namespace test_support {

OvixPropertyProvider* make_provider_object() {
    return reinterpret_cast<OvixPropertyProvider*>(
        g_object_new(test_provider_obj_get_type(), nullptr));
}

ovixprop1_gobj::ovix_property_provider& provider_of(OvixPropertyProvider* obj) {
    return *get_provider(obj);
}

} // namespace test_support
