/*
 * Parses the SVG into a librsvg handle, paints it through a cairo context onto an ARGB surface of
 * the picture's own size, and streams that surface as PNG into the returned string. The handle,
 * surface and context go straight into owners with matching release functors, so a throw at a
 * later step frees what was made before it.
 */
#include "png_render.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace velocitor::plan {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

using Handle = std::unique_ptr<RsvgHandle, GObjectRelease>;
using Error = std::unique_ptr<GError, ErrorRelease>;

// Takes ownership of `error`, which may be null. The message is copied into the exception before
// unwinding frees it.
[[noreturn]] void Fail(const std::string& what, GError* error) {
    const Error owned(error);
    throw std::runtime_error(what + (owned ? std::string(": ") + owned->message : std::string()));
}

// Cairo delivers the encoded file in pieces, so this appends; `closure` is the string RenderPng
// passes.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string RenderPng(const std::string& svg) {
    GError* error = nullptr;
    const Handle handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) Fail("cannot read the SVG", error);

    double width = 0;
    double height = 0;
    // The negated comparisons also refuse a NaN size, which `width < 1` would let through.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width >= 1) ||
        !(height >= 1)) {
        throw std::runtime_error("the SVG has no size in pixels");
    }
    // Rounding up keeps a partial last pixel: a width of 100.2 gives 101 columns, while the
    // viewport stays 100.2, so nothing is stretched.
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))));
    // Cairo reports a failed creation through the status, not through a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make the image: ") +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    {
        // The inner scope ends the drawing context before the surface is encoded.
        const std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, width, height};
        // `error` is still null here, as GLib requires, because the parse succeeded.
        if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
            Fail("cannot draw the SVG", error);
        }
    }
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot encode the PNG: ") + cairo_status_to_string(status));
    }
    return png;
}

}  // namespace velocitor::plan
