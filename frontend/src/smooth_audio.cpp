// The output is made in runs of output samples. For each run the plan of
// every sample comes first: its exact position and speed, and from them
// whether it is silence, a copy of one source sample, or a sum over the
// source samples its kernel reaches (clipped to the source). Then the
// source span the run needs is read block by block, each block once; every
// sum gets the part of it that lies in the block, added in block order.
//
// The blocks are fixed stretches of source positions (multiples of the
// block length), not the parts a request happens to read: a sum's parts,
// and the order they are added in, depend on the output sample alone, so
// that the result is the same bit for bit however the caller splits its
// requests. Inside a part the products go to eight lanes counted from the
// part's first tap and the lanes are added in a fixed tree.
#include "velocitor/frontend/smooth_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sample_codec.h"
#include "sinc_kernel.h"
#include "smooth_parts.h"
#include "synced_position.h"

namespace velocitor {
namespace {

// Source positions per block; fewer where one request could not hold them.
constexpr std::int64_t kBlockSamples = 4096;
// Output samples per run, and the accumulators they may take together.
constexpr std::int64_t kRunSamples = 1024;
constexpr std::int64_t kRunChannelSamples = 16384;
// Positions beyond this are nowhere near any source (and stay exact when
// converted to 64-bit integers).
constexpr double kFarPosition = 4611686018427387904.0;  // 2^62

enum class Kind : unsigned char { Silence, Copy, Kernel };

struct Plan {
    Kind kind;
    double offset;        // the position less lo: where the kernel's centre lies from its first tap
    double inverseWidth;  // 1 / u
    std::int64_t lo;      // first tap (or the copied sample)
    std::int64_t hi;      // last tap
};

Plan PlanOf(const detail::ExactPosition& at, std::int64_t sampleCount) {
    const double p = at.position;
    if (!std::isfinite(p) || !(std::fabs(p) < kFarPosition)) return {Kind::Silence, 0, 0, 0, 0};
    const double lastSample = std::min(static_cast<double>(sampleCount) - 1.0, kFarPosition);
    if (at.speed <= 1.0 && p == std::floor(p)) {
        if (p < 0.0 || p > lastSample) return {Kind::Silence, 0, 0, 0, 0};
        const auto sample = static_cast<std::int64_t>(p);
        return {Kind::Copy, p, 0, sample, sample};
    }
    const double width = std::min(at.speed > 1.0 ? at.speed : 1.0, kSmoothKernelMostWidening);
    const double reach = static_cast<double>(kSmoothKernelHalfWidth) * width;
    // Taps strictly inside the kernel's reach: k is 0 at its ends.
    const double lo = std::max(0.0, std::floor(p - reach) + 1.0);
    const double hi = std::min(lastSample, std::ceil(p + reach) - 1.0);
    if (!(lo <= hi)) return {Kind::Silence, 0, 0, 0, 0};
    // Exact: both are multiples of p's last place, and so is their small
    // difference.
    return {Kind::Kernel, p - lo, 1.0 / width, static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)};
}

// The blocks (of `block` source positions) that the run's first `run` plans
// read from, ascending, each once. Kernels of neighbouring samples overlap
// up to the widest kernel, so below that speed these are all the blocks
// from the run's lowest tap to its highest; beyond it the kernels leave
// gaps, and the source between them is not read.
void TouchedBlocks(const std::vector<Plan>& plans, std::int64_t run, std::int64_t block,
                   std::vector<std::int64_t>& blocks) {
    blocks.clear();
    // Positions never fall, so the plans mostly come in block order: only
    // blocks beyond the last one are added, and a sort is needed only where
    // a narrower kernel after a wider one reaches back.
    bool ordered = true;
    for (std::int64_t j = 0; j < run; ++j) {
        const Plan& plan = plans[static_cast<std::size_t>(j)];
        if (plan.kind == Kind::Silence) continue;
        for (std::int64_t b = plan.lo / block; b <= plan.hi / block; ++b) {
            if (!blocks.empty() && b <= blocks.back()) {
                if (b < blocks.back()) ordered = false;
                if (ordered) continue;
            }
            blocks.push_back(b);
        }
    }
    if (ordered) return;
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
}

// Source positions per block for samples of `width` bytes.
std::int64_t BlockSamples(std::size_t width) {
    return std::min(kBlockSamples, RemapAudioMaxRequestSamples(static_cast<int>(width)));
}

template <SampleFormat F>
class Resampler {
public:
    using Codec = detail::SampleCodec<F>;
    using Real = typename Codec::Real;

    Resampler(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source, const AudioSourceReader& read)
        : timeline_(timeline),
          pieces_(timeline.Pieces()),
          source_(source),
          read_(read),
          channels_(static_cast<std::size_t>(source.channels)),
          width_(channels_ * Codec::kBytes),
          block_(BlockSamples(width_)),
          runLength_(std::clamp<std::int64_t>(kRunChannelSamples / source.channels, 1, kRunSamples)),
          kernel_(detail::SincKernel<Real>::Instance()) {}

    void Render(unsigned char* out, std::int64_t start, std::int64_t count) {
        plans_.resize(static_cast<std::size_t>(std::min(count, runLength_)));
        // A part never reaches beyond its block.
        weights_.resize(static_cast<std::size_t>(block_));
        std::size_t piece = pieces_.empty() ? 0 : timeline_.PieceIndexOf(start);
        for (std::int64_t done = 0; done < count;) {
            const std::int64_t run = std::min(runLength_, count - done);
            piece = PlanRun(start + done, run, piece);
            RenderRun(out + static_cast<std::size_t>(done) * width_, run);
            done += run;
        }
    }

private:
    // Plans output samples first .. first + run - 1, the first lying in
    // piece `piece`; returns the piece of the last one.
    std::size_t PlanRun(std::int64_t first, std::int64_t run, std::size_t piece) {
        for (std::int64_t j = 0; j < run; ++j) {
            // Output positions past INT64_MAX have no number: they are silence.
            if (first > INT64_MAX - j || pieces_.empty()) {
                plans_[static_cast<std::size_t>(j)] = {Kind::Silence, 0, 0, 0, 0};
                continue;
            }
            const std::int64_t s = first + j;
            while (s > pieces_[piece].lastSample) ++piece;
            plans_[static_cast<std::size_t>(j)] =
                PlanOf(detail::PositionOnPiece(timeline_, pieces_[piece], s), source_.sampleCount);
        }
        return piece;
    }

    void RenderRun(unsigned char* out, std::int64_t run) {
        std::int64_t spanLo = INT64_MAX;
        std::int64_t spanHi = INT64_MIN;
        bool anyKernel = false;
        for (std::int64_t j = 0; j < run; ++j) {
            const Plan& plan = plans_[static_cast<std::size_t>(j)];
            if (plan.kind == Kind::Silence) {
                unsigned char* const sample = out + static_cast<std::size_t>(j) * width_;
                for (std::size_t c = 0; c < channels_; ++c) Codec::Silence(sample + c * Codec::kBytes);
                continue;
            }
            anyKernel |= plan.kind == Kind::Kernel;
            spanLo = std::min(spanLo, plan.lo);
            spanHi = std::max(spanHi, plan.hi);
        }
        if (spanLo > spanHi) return;
        if (anyKernel) sums_.assign(static_cast<std::size_t>(run) * channels_, Real{0});
        raw_.resize(static_cast<std::size_t>(block_) * width_);
        if (anyKernel) planar_.resize(static_cast<std::size_t>(block_) * channels_);
        TouchedBlocks(plans_, run, block_, blocks_);
        for (const std::int64_t block : blocks_) {
            const std::int64_t blockFirst = block * block_;
            const std::int64_t blockLast = blockFirst + (block_ - 1);
            const std::int64_t readFirst = std::max(blockFirst, spanLo);
            const std::int64_t readLast = std::min(blockLast, spanHi);
            read_(raw_.data(), readFirst, readLast - readFirst + 1);
            if (anyKernel) Deinterleave(readLast - readFirst + 1);
            for (std::int64_t j = 0; j < run; ++j) {
                const Plan& plan = plans_[static_cast<std::size_t>(j)];
                if (plan.kind == Kind::Copy) {
                    if (plan.lo >= readFirst && plan.lo <= readLast) {
                        std::memcpy(out + static_cast<std::size_t>(j) * width_,
                                    raw_.data() + static_cast<std::size_t>(plan.lo - readFirst) * width_, width_);
                    }
                } else if (plan.kind == Kind::Kernel) {
                    const std::int64_t tapFirst = std::max(plan.lo, blockFirst);
                    const std::int64_t tapLast = std::min(plan.hi, blockLast);
                    if (tapFirst <= tapLast) AddPart(plan, tapFirst, tapLast, readFirst, j);
                }
            }
        }
        if (!anyKernel) return;
        for (std::int64_t j = 0; j < run; ++j) {
            if (plans_[static_cast<std::size_t>(j)].kind != Kind::Kernel) continue;
            unsigned char* const sample = out + static_cast<std::size_t>(j) * width_;
            const Real* const sum = sums_.data() + static_cast<std::size_t>(j) * channels_;
            for (std::size_t c = 0; c < channels_; ++c) Codec::Encode(sum[c], sample + c * Codec::kBytes);
        }
    }

    // The raw samples of the block, one row of `block_` values per channel.
    void Deinterleave(std::int64_t samples) {
        const unsigned char* in = raw_.data();
        const auto stride = static_cast<std::size_t>(block_);
        for (std::int64_t i = 0; i < samples; ++i) {
            for (std::size_t c = 0; c < channels_; ++c, in += Codec::kBytes) {
                planar_[c * stride + static_cast<std::size_t>(i)] = Codec::Decode(in);
            }
        }
    }

    // The part of output sample j's sum over taps tapFirst .. tapLast, all
    // in the block read from readFirst on. At a steady speed neighbouring
    // output samples often have the same weights (the same offset from
    // their first tap, the same width, the same taps): the ones already
    // computed are used again, which gives the same values.
    void AddPart(const Plan& plan, std::int64_t tapFirst, std::int64_t tapLast, std::int64_t readFirst,
                 std::int64_t j) {
        const detail::SmoothPart<Real> part{
            kernel_.Entries(), plan.offset, tapFirst - plan.lo, tapLast - tapFirst + 1,
            plan.inverseWidth * static_cast<double>(kSmoothKernelTableSteps), static_cast<Real>(plan.inverseWidth),
            planar_.data() + static_cast<std::size_t>(tapFirst - readFirst), static_cast<std::size_t>(block_),
            channels_, weights_.data(), sums_.data() + static_cast<std::size_t>(j) * channels_};
        if (!(weightsValid_ && part.offset == weightsOffset_ && part.scale == weightsScale_ &&
              part.first == weightsFirst_ && part.taps == weightsTaps_)) {
            detail::SmoothWeights(part);
            weightsValid_ = true;
            weightsOffset_ = part.offset;
            weightsScale_ = part.scale;
            weightsFirst_ = part.first;
            weightsTaps_ = part.taps;
        }
        detail::AddSmoothProducts(part);
    }

    const SyncedAudioTimeline& timeline_;
    const std::vector<SyncedAudioPiece>& pieces_;
    const SmoothAudioSource& source_;
    const AudioSourceReader& read_;
    const std::size_t channels_;
    const std::size_t width_;
    const std::int64_t block_;
    const std::int64_t runLength_;
    const detail::SincKernel<Real>& kernel_;
    std::vector<Plan> plans_;
    std::vector<Real> sums_;
    std::vector<unsigned char> raw_;
    std::vector<Real> planar_;
    std::vector<Real> weights_;
    std::vector<std::int64_t> blocks_;
    // What weights_ holds.
    bool weightsValid_ = false;
    double weightsOffset_ = 0;
    Real weightsScale_ = 0;
    std::int64_t weightsFirst_ = 0;
    std::int64_t weightsTaps_ = 0;
};

template <SampleFormat F>
void Render(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source, void* buffer, std::int64_t start,
            std::int64_t count, const AudioSourceReader& read) {
    Resampler<F>(timeline, source, read).Render(static_cast<unsigned char*>(buffer), start, count);
}

}  // namespace

int BytesPerChannelSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::UInt8: return 1;
        case SampleFormat::Int16: return 2;
        case SampleFormat::Int24: return 3;
        case SampleFormat::Int32:
        case SampleFormat::Float32: return 4;
        case SampleFormat::Float64: return 8;
    }
    return 0;
}

// The runs and plans of Render, without the rendering: each run reads the
// blocks its plans touch, from the run's lowest tap to its highest.
std::vector<SourceSpan> SmoothAudioSpans(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source,
                                         std::int64_t start, std::int64_t count) {
    const std::vector<SyncedAudioPiece>& pieces = timeline.Pieces();
    if (count <= 0 || source.channels <= 0 || pieces.empty()) return {};
    const std::int64_t runLength = std::clamp<std::int64_t>(kRunChannelSamples / source.channels, 1, kRunSamples);
    const std::int64_t block = BlockSamples(static_cast<std::size_t>(source.channels) *
                                            static_cast<std::size_t>(BytesPerChannelSample(source.format)));
    std::vector<SourceSpan> spans;
    std::vector<Plan> plans(static_cast<std::size_t>(std::min(count, runLength)));
    std::vector<std::int64_t> blocks;
    std::size_t piece = timeline.PieceIndexOf(start);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t run = std::min(runLength, count - done);
        std::int64_t lo = INT64_MAX;
        std::int64_t hi = INT64_MIN;
        const std::int64_t first = start + done;
        for (std::int64_t j = 0; j < run; ++j) {
            Plan& plan = plans[static_cast<std::size_t>(j)];
            plan = {Kind::Silence, 0, 0, 0, 0};
            if (first > INT64_MAX - j) continue;
            const std::int64_t s = first + j;
            while (s > pieces[piece].lastSample) ++piece;
            plan = PlanOf(detail::PositionOnPiece(timeline, pieces[piece], s), source.sampleCount);
            if (plan.kind == Kind::Silence) continue;
            lo = std::min(lo, plan.lo);
            hi = std::max(hi, plan.hi);
        }
        TouchedBlocks(plans, run, block, blocks);
        for (const std::int64_t b : blocks) {
            const std::int64_t readFirst = std::max(b * block, lo);
            const std::int64_t readLast = std::min(b * block + (block - 1), hi);
            spans.push_back({readFirst, readLast - readFirst + 1});
        }
        done += run;
    }
    std::sort(spans.begin(), spans.end(), [](const SourceSpan& a, const SourceSpan& b) { return a.first < b.first; });
    std::vector<SourceSpan> merged;
    for (const SourceSpan& span : spans) {
        if (!merged.empty() && span.first <= merged.back().first + merged.back().count) {
            const std::int64_t last = std::max(merged.back().first + merged.back().count, span.first + span.count);
            merged.back().count = last - merged.back().first;
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

void SmoothAudio(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source, void* buffer,
                 std::int64_t start, std::int64_t count, const AudioSourceReader& read) {
    if (count <= 0 || source.channels <= 0) return;
    switch (source.format) {
        case SampleFormat::UInt8: return Render<SampleFormat::UInt8>(timeline, source, buffer, start, count, read);
        case SampleFormat::Int16: return Render<SampleFormat::Int16>(timeline, source, buffer, start, count, read);
        case SampleFormat::Int24: return Render<SampleFormat::Int24>(timeline, source, buffer, start, count, read);
        case SampleFormat::Int32: return Render<SampleFormat::Int32>(timeline, source, buffer, start, count, read);
        case SampleFormat::Float32: return Render<SampleFormat::Float32>(timeline, source, buffer, start, count, read);
        case SampleFormat::Float64: return Render<SampleFormat::Float64>(timeline, source, buffer, start, count, read);
    }
}

}  // namespace velocitor
