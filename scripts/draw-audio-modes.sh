#!/usr/bin/env bash
# Draws docs/audio-modes.png, the README's picture of velocitor-retime's
# sound modes: the spectrogram of a 15 kHz tone through the typical request
# (double speed from source frame 48 to 191 at 24 fps, one second up and one
# down), once with each --audio mode named, one above the other. The tone is
# made, retimed and drawn by the ffmpeg program's own generator, the built
# velocitor-retime and libavfilter's showspectrumpic.
#
# usage: scripts/draw-audio-modes.sh [velocitor-retime binary [MODE...]]
#        (default: build/tools/velocitor-retime/velocitor-retime pick smooth)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
retime=${1:-build/tools/velocitor-retime/velocitor-retime}
shift || true
modes=("$@")
((${#modes[@]} > 0)) || modes=(pick smooth)
picture=docs/audio-modes.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -y -f lavfi -i "color=c=gray:size=64x36:rate=24:duration=10" \
  -f lavfi -i "sine=frequency=15000:sample_rate=48000:duration=10" \
  -pix_fmt yuv420p -c:v ffv1 -c:a pcm_s16le "$work/tone.mkv"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
inputs=()
graph=
for i in "${!modes[@]}"; do
  "$retime" "$work/tone.mkv" "$work/${modes[$i]}.mkv" --quiet --audio "${modes[$i]}" --video-codec ffv1 \
    --audio-codec pcm_s16le --first_frame 48 --last_frame 191 --full_multiplier 2 --up_seconds 1 --down_seconds 1
  inputs+=(-i "$work/${modes[$i]}.mkv")
  graph+="[$i:a]showspectrumpic=size=640x200:legend=1:scale=log:color=intensity,"
  graph+="drawtext=fontfile=$font:text='--audio ${modes[$i]}':fontsize=20:fontcolor=white:x=10:y=10[s$i];"
done
for i in "${!modes[@]}"; do graph+="[s$i]"; done
graph+="vstack=inputs=${#modes[@]}"
ffmpeg -v error -y "${inputs[@]}" -filter_complex "$graph" -frames:v 1 -update 1 "$picture"
echo "$picture"
