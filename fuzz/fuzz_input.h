// Decodes fuzzer bytes into numbers that reach every corner of the input
// space: raw bit patterns (NaN payloads, infinities, denormals), the values
// at the edges of each type, and small values that make up the configurations
// a user would write. A selector byte before each number picks the encoding,
// so the fuzzer can mutate its way from one kind to another.
#ifndef VELOCITOR_FUZZ_INPUT_H
#define VELOCITOR_FUZZ_INPUT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    double AnyDouble() {
        using limits = std::numeric_limits<double>;
        static constexpr std::array<double, 24> kEdges = {
            0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1.5, 0.1f,
            limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(), -limits::infinity(),
            limits::max(), limits::lowest(), limits::min(), limits::denorm_min(),
            -limits::denorm_min(), 2147483647.0, 2147483648.0, -2147483649.0,
            9223372036854775807.0, -9223372036854775808.0, 1e-300, std::numeric_limits<float>::max()};
        switch (bytes_.ConsumeIntegral<std::uint8_t>() % 5) {
            case 0: return kEdges[bytes_.ConsumeIntegralInRange<std::size_t>(0, kEdges.size() - 1)];
            case 1: return RawDouble();
            case 2: return bytes_.ConsumeIntegralInRange<int>(-64, 1024) / 8.0;
            case 3: return static_cast<double>(static_cast<float>(RawDouble()));
            default: return bytes_.ConsumeFloatingPointInRange(-1e4, 1e4);
        }
    }

    std::int32_t AnyInt32() { return AnyInteger<std::int32_t>(); }
    std::int64_t AnyInt64() { return AnyInteger<std::int64_t>(); }
    std::uint32_t AnyUint32() { return AnyInteger<std::uint32_t>(); }

    // A value near `base`: most bugs sit on section boundaries.
    template <typename T>
    T Near(T base) {
        const auto delta = bytes_.ConsumeIntegralInRange<std::int64_t>(-3, 3);
        const auto wide = static_cast<long double>(base) + static_cast<long double>(delta);
        if (wide > static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        if (wide < static_cast<long double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        return static_cast<T>(base + static_cast<T>(delta));
    }

    std::string AnyString(std::size_t maxLength) { return bytes_.ConsumeRandomLengthString(maxLength); }

    FuzzedDataProvider& Bytes() { return bytes_; }

private:
    double RawDouble() {
        const auto bits = bytes_.ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    template <typename T>
    T AnyInteger() {
        using limits = std::numeric_limits<T>;
        constexpr T kSmallLow = limits::is_signed ? T(-16) : T(0);
        switch (bytes_.ConsumeIntegral<std::uint8_t>() % 4) {
            case 0: {
                const std::array<T, 6> edges = {T(0), static_cast<T>(-1), limits::max(), limits::min(),
                                                static_cast<T>(limits::max() - 1), static_cast<T>(limits::min() + 1)};
                return edges[bytes_.ConsumeIntegralInRange<std::size_t>(0, edges.size() - 1)];
            }
            case 1: return bytes_.ConsumeIntegral<T>();
            case 2: return bytes_.ConsumeIntegralInRange<T>(kSmallLow, 4096);
            default: return bytes_.ConsumeIntegralInRange<T>(0, 400);
        }
    }

    FuzzedDataProvider bytes_;
};

#endif  // VELOCITOR_FUZZ_INPUT_H
