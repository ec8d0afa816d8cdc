/*
 * Parses an SVG held in memory with librsvg, measures single elements and draws the whole picture
 * through a cairo image surface into a plain pixel array. The constructor records the size in
 * pixels, and InkOf and Draw both lay the picture out in a viewport of that size, so a box from
 * one lines up with the pixels of the other. DecodePng fills the same Pixels layout from a file
 * through the shared CopyPixels, so a decoded PNG and a drawn SVG can be compared word for word.
 */
#include "rendered_svg.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace tooltest {

namespace {

// Takes ownership of the error: the message is copied before the free that would take it away.
std::string Consume(GError* error) {
    if (error == nullptr) return "unknown error";
    std::string message = error->message;
    g_error_free(error);
    return message;
}

// Copies row by row because cairo may pad a row beyond width * 4 bytes. The flush makes pending
// drawing reach the memory first. The surface stays the caller's to destroy.
Pixels CopyPixels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Pixels pixels;
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    pixels.argb.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    for (int row = 0; row < pixels.height; ++row) {
        std::memcpy(&pixels.argb[static_cast<std::size_t>(row) * static_cast<std::size_t>(pixels.width)],
                    data + static_cast<std::ptrdiff_t>(row) * stride, static_cast<std::size_t>(pixels.width) * 4);
    }
    return pixels;
}

}  // namespace

std::string Describe(const Box& box) {
    std::ostringstream text;
    text << "(" << box.left << ", " << box.top << ") to (" << box.right << ", " << box.bottom << ")";
    return text.str();
}

struct RenderedSvg::Handle {
    RsvgHandle* rsvg = nullptr;
    ~Handle() {
        if (rsvg != nullptr) g_object_unref(rsvg);
    }
};

RenderedSvg::RenderedSvg(const std::string& svgText) : handle_(std::make_unique<Handle>()) {
    GError* error = nullptr;
    handle_->rsvg =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error);
    if (handle_->rsvg == nullptr) throw std::runtime_error("librsvg cannot read the SVG: " + Consume(error));
    // Throwing here still releases the librsvg handle: handle_ is a finished member by now,
    // although ~RenderedSvg will not run.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle_->rsvg, &width_, &height_)) {
        throw std::runtime_error("the SVG has no size in pixels");
    }
}

// Defined here because unique_ptr can only delete Handle where the type is complete.
RenderedSvg::~RenderedSvg() = default;

Box RenderedSvg::InkOf(const std::string& id) const {
    const RsvgRectangle viewport{0, 0, width_, height_};
    RsvgRectangle ink{};
    GError* error = nullptr;
    if (!rsvg_handle_get_geometry_for_layer(handle_->rsvg, ("#" + id).c_str(), &viewport, &ink, nullptr, &error)) {
        throw std::runtime_error("no geometry for #" + id + ": " + Consume(error));
    }
    return {ink.x, ink.y, ink.x + ink.width, ink.y + ink.height};
}

Pixels RenderedSvg::Draw() const {
    // Rounded up so that a fraction of a pixel keeps its column or row: a width of 100.5 gives 101
    // pixels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width_)),
                                                          static_cast<int>(std::ceil(height_)));
    cairo_t* context = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width_, height_};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle_->rsvg, context, &viewport, &error);
    cairo_destroy(context);
    // The surface is released before the check below, so a failed drawing does not leak it.
    Pixels pixels = CopyPixels(surface);
    cairo_surface_destroy(surface);
    if (!drawn) throw std::runtime_error("librsvg cannot draw the SVG: " + Consume(error));
    return pixels;
}

Pixels DecodePng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        // cairo returns an error surface rather than null, so it is destroyed on this path too.
        cairo_surface_destroy(surface);
        throw std::runtime_error(path + ": " + cairo_status_to_string(status));
    }
    Pixels pixels = CopyPixels(surface);
    cairo_surface_destroy(surface);
    return pixels;
}

}  // namespace tooltest
