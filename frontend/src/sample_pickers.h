// The copy loops of the audio routine: samples picked out of a span read
// from the source, by position or by a fixed stride, into the caller's
// buffer. A fixed width lets each copy compile to a few moves instead of a
// call. Samples narrower than 8 bytes are gathered into one 8-byte store
// (in memory order), since on common processors a loop of narrow stores is
// bound by the stores, not by the loads that feed them; and at double speed
// the narrow widths take every other element of two vector loads.
#ifndef VELOCITOR_SAMPLE_PICKERS_H
#define VELOCITOR_SAMPLE_PICKERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace velocitor::detail {

// positions[i] - lowest is the sample of the span that output sample i copies.
using Picker = void (*)(unsigned char* out, const unsigned char* span, const std::int64_t* positions,
                        std::int64_t lowest, std::int64_t count, std::size_t width);
// Output sample i copies sample i * step of the span.
using StridePicker = void (*)(unsigned char* out, const unsigned char* span, std::int64_t count, std::int64_t step,
                              std::size_t width);

namespace pickers {

#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kPackStores = true;
#else
// Without a known byte order the shifts below could reorder bytes.
constexpr bool kPackStores = false;
#endif

template <std::size_t Width>
struct Unsigned;
template <>
struct Unsigned<1> {
    using type = std::uint8_t;
};
template <>
struct Unsigned<2> {
    using type = std::uint16_t;
};
template <>
struct Unsigned<4> {
    using type = std::uint32_t;
};

template <std::size_t Width>
constexpr bool kPacked = kPackStores && (Width == 1 || Width == 2 || Width == 4);

// Count samples (8 / Width by default), the l-th from source(l), as one
// store of Count * Width bytes.
template <std::size_t Width, std::size_t Count = 8 / Width, typename Source>
inline void StorePacked(unsigned char* out, const Source& source) {
    static_assert(Count * Width <= 8);
    using Sample = typename Unsigned<Width>::type;
    std::uint64_t word = 0;
    for (std::size_t l = 0; l < Count; ++l) {
        Sample sample;
        std::memcpy(&sample, source(l), Width);
        word |= static_cast<std::uint64_t>(sample) << (8 * Width * l);
    }
    std::memcpy(out, &word, Count * Width);
}

template <std::size_t Width>
void PickFixed(unsigned char* out, const unsigned char* span, const std::int64_t* positions, std::int64_t lowest,
               std::int64_t count, std::size_t /*width*/) {
    const auto at = [&](std::int64_t i) { return span + static_cast<std::size_t>(positions[i] - lowest) * Width; };
    std::int64_t i = 0;
    if constexpr (kPacked<Width>) {
        constexpr std::int64_t kGroup = 8 / Width;
        for (; i + kGroup <= count; i += kGroup) {
            StorePacked<Width>(out + static_cast<std::size_t>(i) * Width,
                               [&](std::size_t l) { return at(i + static_cast<std::int64_t>(l)); });
        }
    }
    for (; i < count; ++i) std::memcpy(out + static_cast<std::size_t>(i) * Width, at(i), Width);
}

inline void PickAnyWidth(unsigned char* out, const unsigned char* span, const std::int64_t* positions,
                         std::int64_t lowest, std::int64_t count, std::size_t width) {
    for (std::int64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::size_t>(positions[i] - lowest) * width;
        std::memcpy(out + static_cast<std::size_t>(i) * width, span + offset, width);
    }
}

inline void PickNothing(unsigned char*, const unsigned char*, const std::int64_t*, std::int64_t, std::int64_t,
                        std::size_t) {}

#if defined(__GNUC__) && !defined(__clang__)
#define VELOCITOR_EVEN_ELEMENTS(a, b, ...) __builtin_shuffle(a, b, Vector{__VA_ARGS__})
#elif defined(__clang__)
#define VELOCITOR_EVEN_ELEMENTS(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#endif

#if defined(VELOCITOR_EVEN_ELEMENTS)
// Every other Width-byte element of 32 bytes: the first 16 bytes of output.
template <std::size_t Width>
inline void StoreEvenElements(unsigned char* out, const unsigned char* in) {
    using Element = typename Unsigned<Width>::type;
    typedef Element Vector __attribute__((vector_size(16)));
    Vector a;
    Vector b;
    std::memcpy(&a, in, sizeof a);
    std::memcpy(&b, in + sizeof a, sizeof b);
    Vector even;
    if constexpr (Width == 4) {
        even = VELOCITOR_EVEN_ELEMENTS(a, b, 0, 2, 4, 6);
    } else if constexpr (Width == 2) {
        even = VELOCITOR_EVEN_ELEMENTS(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    } else {
        even = VELOCITOR_EVEN_ELEMENTS(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    }
    std::memcpy(out, &even, sizeof even);
}
constexpr bool kEvenElements = true;
#undef VELOCITOR_EVEN_ELEMENTS
#else
template <std::size_t Width>
inline void StoreEvenElements(unsigned char*, const unsigned char*) {}
constexpr bool kEvenElements = false;
#endif

template <std::size_t Width>
void StrideFixed(unsigned char* out, const unsigned char* span, std::int64_t count, std::int64_t step,
                 std::size_t /*width*/) {
    const std::size_t stride = static_cast<std::size_t>(step) * Width;
    std::int64_t i = 0;
    if constexpr (kEvenElements && (Width == 1 || Width == 2 || Width == 4)) {
        if (step == 2) {
            // 16 output bytes from 32 span bytes, the last Width of which lie
            // beyond the group's last sample: a group is taken this way only
            // while another sample follows it, so that it stays in the span.
            constexpr std::int64_t kGroup = 16 / Width;
            for (; i + kGroup < count; i += kGroup) {
                StoreEvenElements<Width>(out + static_cast<std::size_t>(i) * Width,
                                         span + static_cast<std::size_t>(i) * stride);
            }
        }
    }
    if constexpr (kPacked<Width>) {
        constexpr std::int64_t kGroup = 8 / Width;
        for (; i + kGroup <= count; i += kGroup) {
            const unsigned char* const group = span + static_cast<std::size_t>(i) * stride;
            StorePacked<Width>(out + static_cast<std::size_t>(i) * Width,
                               [&](std::size_t l) { return group + l * stride; });
        }
    }
    for (; i < count; ++i) {
        std::memcpy(out + static_cast<std::size_t>(i) * Width, span + static_cast<std::size_t>(i) * stride, Width);
    }
}

inline void StrideAnyWidth(unsigned char* out, const unsigned char* span, std::int64_t count, std::int64_t step,
                           std::size_t width) {
    const std::size_t stride = static_cast<std::size_t>(step) * width;
    for (std::int64_t i = 0; i < count; ++i, out += width, span += stride) std::memcpy(out, span, width);
}

inline void StrideNothing(unsigned char*, const unsigned char*, std::int64_t, std::int64_t, std::size_t) {}

// Widths up to 8 channels of 32-bit samples get their own copy loops.
constexpr std::size_t kFixedWidths = 32;

template <std::size_t... Widths>
constexpr auto MakePickers(std::index_sequence<Widths...>) {
    return std::array<Picker, sizeof...(Widths) + 1>{PickNothing, PickFixed<Widths + 1>...};
}

template <std::size_t... Widths>
constexpr auto MakeStridePickers(std::index_sequence<Widths...>) {
    return std::array<StridePicker, sizeof...(Widths) + 1>{StrideNothing, StrideFixed<Widths + 1>...};
}

}  // namespace pickers

inline Picker PickerFor(std::size_t width) {
    static constexpr auto table = pickers::MakePickers(std::make_index_sequence<pickers::kFixedWidths>());
    return width < table.size() ? table[width] : pickers::PickAnyWidth;
}

inline StridePicker StridePickerFor(std::size_t width) {
    static constexpr auto table = pickers::MakeStridePickers(std::make_index_sequence<pickers::kFixedWidths>());
    return width < table.size() ? table[width] : pickers::StrideAnyWidth;
}

// The widths of common channel layouts: 8-, 16-, 24- and 32-bit samples,
// mono to 8 channels, where the width is one of these. The lane copies
// (rounded_quadratic.h, polynomial_lanes.h) have a copy of their own for
// each of them only, as each costs a loop of vector code.
using CommonLayoutWidths = std::index_sequence<1, 2, 3, 4, 6, 8, 12, 16, 24, 32>;

namespace pickers {

template <typename Copier, typename Make, std::size_t... Widths>
Copier CopierAmong(std::size_t width, const Make& make, std::index_sequence<Widths...>) {
    Copier copier = nullptr;
    ((width == Widths ? void(copier = make(std::integral_constant<std::size_t, Widths>{})) : void()), ...);
    return copier;
}

}  // namespace pickers

// make(std::integral_constant<std::size_t, W>{}) for the common layout
// width W that is `width`; nullptr for any other width.
template <typename Copier, typename Make>
Copier CommonLayoutCopierFor(std::size_t width, const Make& make) {
    return pickers::CopierAmong<Copier>(width, make, CommonLayoutWidths{});
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_SAMPLE_PICKERS_H
