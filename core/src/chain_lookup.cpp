// Lookups of a chain: the piece holding an output frame, then its ramp's own
// lookup, shifted to the clip's frame numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "integer_arithmetic.h"
#include "velocitor/chain.h"

using namespace velocitor::detail;

std::size_t VelocitorChain::PieceIndexOf(std::int32_t n) const {
    // The last piece whose output starts at or before n; the first for any n
    // before the second piece.
    if (outputStarts_.size() < 2 || n < outputStarts_[1]) return 0;
    // Between the piece of n's stretch and the piece of the next stretch.
    const auto bucket = static_cast<std::size_t>(n) >> bucketShift_;
    std::size_t low = bucketPieces_.back();
    std::size_t high = outputStarts_.size() - 1;
    if (bucket + 1 < bucketPieces_.size()) {
        low = bucketPieces_[bucket];
        high = bucketPieces_[bucket + 1];
    }
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (outputStarts_[middle] <= n) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::tuple<int, double, std::string> VelocitorChain::GetAdjustedFrameProperties(std::int32_t n) const {
    if (pieces_.empty()) return {0, 0.0, "before"};
    const ChainPiece& piece = pieces_[PieceIndexOf(n)];
    // n lies at or after the piece's output start, except before the first
    // piece, whose output starts at 0: the difference always fits.
    auto [frame, multiplier, section] = piece.core.GetAdjustedFrameProperties(n - piece.outputStart);
    const std::int32_t source = SaturatingAdd<std::int32_t>(frame, piece.inputStart);
    return {source, multiplier, std::move(section)};
}

int VelocitorChain::GetRampNumber(std::int32_t n) const {
    if (pieces_.empty()) return 0;
    const std::size_t index = PieceIndexOf(n);
    const ChainPiece& piece = pieces_[index];
    // The frame lookup's first test: before its ramp up a frame still
    // belongs to the ramp before.
    const bool before = n - piece.outputStart < piece.core.frameTimeline.upStartOut;
    return static_cast<int>(before ? index : index + 1);
}

std::int32_t VelocitorChain::InputFrameCount() const { return inputFrameCount_; }

std::int32_t VelocitorChain::OutputFrameCount() const { return outputFrameCount_; }

double VelocitorChain::StartMultiplier() const { return startMultiplier_; }

const std::vector<ChainPiece>& VelocitorChain::Pieces() const { return pieces_; }
