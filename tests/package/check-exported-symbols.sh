#!/usr/bin/env bash
# The shared library exports exactly the public interface (plus the standard
# library's own template instances); the static archive keeps the public
# symbols at default visibility so that a plugin linking it can export them.
#
# usage: check-exported-symbols.sh <libvelocitor_core.so> <libvelocitor_core_static.a>
set -euo pipefail

shared=$1
archive=$2

public=(
  "VelocitorCore::VelocitorCore()"
  "VelocitorCore::VelocitorCore(int, int, int, double, double, double, double, double, double, long)"
  "VelocitorCore::VelocitorCore(int, int, int, double, double, double, double, double, double, long, RampEase)"
  "VelocitorCore::VelocitorCore(VelocitorCore const&)"
  "VelocitorCore::operator=(VelocitorCore const&)"
  "VelocitorCore::~VelocitorCore()"
  "VelocitorCore::GetAdjustedFrameProperties(int) const"
  "VelocitorCore::GetAdjustedSampleNumber(long) const"
  "VelocitorCore::FrameRampDownEase() const"
  "VelocitorCore::SampleRampDownEase() const"
  "CalculateRampInputCount(long, long, double, double)"
  "GetCurrentMultiplier(long, long, long, double, double)"
  "ScaleToRange(long, long, long, double, double)"
  "SyncedAudioTimeline::SyncedAudioTimeline()"
  "SyncedAudioTimeline::SyncedAudioTimeline(VelocitorCore const&, int, unsigned int, unsigned int)"
  "SyncedAudioTimeline::SyncedAudioTimeline(SyncedAudioTimeline const&)"
  "SyncedAudioTimeline::operator=(SyncedAudioTimeline const&)"
  "SyncedAudioTimeline::~SyncedAudioTimeline()"
  "SyncedAudioTimeline::GetAdjustedSampleNumber(long) const"
  "SyncedAudioTimeline::SourceSamples(long, long, long*) const"
  "SyncedAudioTimeline::ExactPositionAt(long) const"
  "SyncedAudioTimeline::AudioSamplesFromFrames(long) const"
  "SyncedAudioTimeline::OutputSampleCount() const"
  "SyncedAudioTimeline::SteepestSlope() const"
  "SyncedAudioTimeline::SamplesPerFrame() const"
  "SyncedAudioTimeline::Pieces() const"
  "SyncedAudioTimeline::PieceIndexOf(long) const"
  "PictureCurve::PictureCurve()"
  "PictureCurve::PictureCurve(VelocitorCore const&)"
  "PictureCurve::PictureCurve(PictureCurve const&)"
  "PictureCurve::operator=(PictureCurve const&)"
  "PictureCurve::~PictureCurve()"
  "PictureCurve::PositionAt(double) const"
  "PictureCurve::Pieces() const"
  "PictureCurve::Core() const"
  "SyncedAudioTimeline::SyncedAudioTimeline(VelocitorChain const&, int, unsigned int, unsigned int)"
  "VelocitorChain::VelocitorChain()"
  "VelocitorChain::VelocitorChain(int, double, double, std::vector<ChainedRamp, std::allocator<ChainedRamp> > const&, long)"
  "VelocitorChain::VelocitorChain(VelocitorChain const&)"
  "VelocitorChain::operator=(VelocitorChain const&)"
  "VelocitorChain::~VelocitorChain()"
  "VelocitorChain::GetAdjustedFrameProperties(int) const"
  "VelocitorChain::GetRampNumber(int) const"
  "VelocitorChain::InputFrameCount() const"
  "VelocitorChain::OutputFrameCount() const"
  "VelocitorChain::StartMultiplier() const"
  "VelocitorChain::Pieces() const"
  "VelocitorChain::PieceIndexOf(int) const"
  "PictureCurve::PictureCurve(VelocitorChain const&)"
  "PictureCurve::Ramps() const"
)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Names only ("address type name" -> "name"), without the ABI tag GCC adds
# to functions returning std::string.
exported=$(nm -DC --defined-only "$shared" | cut -d' ' -f3- | sed 's/\[abi:cxx11\]//g')
for symbol in "${public[@]}"; do
  grep -qxF "$symbol" <<<"$exported" || fail "not exported: $symbol"
done

# Anything else that is exported must belong to the standard library or the
# C++ runtime; our own helpers stay hidden.
is_public() {
  local name=$1 symbol
  for symbol in "${public[@]}"; do [[ $name == "$symbol" ]] && return 0; done
  return 1
}
while IFS= read -r name; do
  [[ -z $name ]] && continue
  is_public "$name" && continue
  case $name in
    std::* | __gnu_cxx::* | "typeinfo for std::"* | "typeinfo name for std::"* | "vtable for std::"* | \
    _init | _fini | _edata | _end | __bss_start | "operator new"* | "operator delete"*) ;;
    *) fail "exported but not public: $name" ;;
  esac
done <<<"$exported"

# readelf: "Num: Value Size Type Bind Vis Ndx Name"; the functions an
# archive member defines for other objects to link against.
archive_symbols=$(readelf -sW "$archive" |
  awk '$4 == "FUNC" && ($5 == "GLOBAL" || $5 == "WEAK") && $7 != "UND" {print $6, $8}' |
  c++filt | sed 's/\[abi:cxx11\]//g')
for symbol in "${public[@]}"; do
  grep -qxF "DEFAULT $symbol" <<<"$archive_symbols" ||
    fail "not at default visibility in the static archive: $symbol"
done
if grep -E '^DEFAULT .*velocitor::detail' <<<"$archive_symbols"; then
  fail "internal helpers at default visibility in the static archive"
fi

if ((failures > 0)); then
  exit 1
fi
echo "exported interface: ${#public[@]} public symbols, nothing of ours beyond them"
