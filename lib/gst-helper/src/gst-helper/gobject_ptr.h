#pragma once

// Owning reference to a GObject (released with g_object_unref).

#include <glib-object.h>

#include <utility>

namespace gobject_helper {

template <class T = GObject>
class gobject_ptr {
public:
    gobject_ptr() noexcept = default;

    // Takes over one reference the caller owns; a floating reference is sunk first.
    static gobject_ptr adopt(T* obj) noexcept {
        gobject_ptr p;
        if (obj != nullptr) {
            if (g_object_is_floating(obj)) {
                g_object_ref_sink(obj);
            }
            p.obj_ = obj;
        }
        return p;
    }

    // Adds a reference of its own (sinking a floating one).
    static gobject_ptr add_ref(T* obj) noexcept {
        gobject_ptr p;
        if (obj != nullptr) {
            g_object_ref_sink(obj);
            p.obj_ = obj;
        }
        return p;
    }

    gobject_ptr(const gobject_ptr& other) noexcept : obj_(other.obj_) {
        if (obj_ != nullptr) {
            g_object_ref(obj_);
        }
    }
    gobject_ptr(gobject_ptr&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    gobject_ptr& operator=(gobject_ptr other) noexcept {
        std::swap(obj_, other.obj_);
        return *this;
    }
    ~gobject_ptr() { reset(); }

    void reset() noexcept {
        if (auto* o = std::exchange(obj_, nullptr)) {
            g_object_unref(o);
        }
    }
    // Hands the reference to the caller.
    T* release() noexcept { return std::exchange(obj_, nullptr); }

    T* get() const noexcept { return obj_; }
    explicit operator bool() const noexcept { return obj_ != nullptr; }

private:
    T* obj_ = nullptr;
};

} // namespace gobject_helper
