// An SVG file as librsvg lays it out and draws it: its size, where each text
// element's ink lands, and its pixels. The plot tests judge the picture by
// these rather than by the SVG's own coordinates, which do not say how wide
// a text turns out in the font that draws it.
#ifndef VELOCITOR_TESTS_RENDERED_SVG_H
#define VELOCITOR_TESTS_RENDERED_SVG_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tooltest {

struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::string Describe(const Box& box);

// Decoded pixels: ARGB, premultiplied, one 32-bit word per pixel, rows of
// `width` words.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

class RenderedSvg {
public:
    // Throws std::runtime_error when librsvg cannot read the text.
    explicit RenderedSvg(const std::string& svgText);
    ~RenderedSvg();
    RenderedSvg(const RenderedSvg&) = delete;
    RenderedSvg& operator=(const RenderedSvg&) = delete;

    double Width() const { return width_; }
    double Height() const { return height_; }
    // The ink of the element with this id as drawn on the whole picture.
    Box InkOf(const std::string& id) const;
    Pixels Draw() const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    double width_ = 0;
    double height_ = 0;
};

// A PNG file's pixels, decoded by cairo; throws std::runtime_error when it
// is no PNG.
Pixels DecodePng(const std::string& path);

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_RENDERED_SVG_H
