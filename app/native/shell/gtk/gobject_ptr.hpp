#pragma once

// Owning pointers for GLib objects, so every reference taken is dropped exactly once.

#include <glib-object.h>

#include <memory>

namespace veradin {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns.
template <typename T> GObjectPtr<T> adoptRef(T* object) {
    return GObjectPtr<T>(object);
}
// Adds a reference of its own.
template <typename T> GObjectPtr<T> retainRef(T* object) {
    return GObjectPtr<T>(object == nullptr ? nullptr : static_cast<T*>(g_object_ref(object)));
}

// Owns a newly made object whose reference is still floating (a widget not yet placed), or
// adds a reference to one already owned elsewhere.
template <typename T> GObjectPtr<T> sinkRef(T* object) {
    return GObjectPtr<T>(object == nullptr ? nullptr : static_cast<T*>(g_object_ref_sink(object)));
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

} // namespace veradin
