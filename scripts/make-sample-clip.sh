#!/usr/bin/env bash
# Makes the sample clip of ./run-example with the ffmpeg program (its
# libavfilter sources; nothing is downloaded): 10 seconds at 24 fps of a
# 640x360 test pattern with the frame number burned in, and a 440 Hz stereo
# tone at 48 kHz with a click at the start of every second, so that both the
# picture and the sound of a retimed copy show where they come from.
#
# usage: scripts/make-sample-clip.sh OUTPUT   (an .mkv or .mp4 name)
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 OUTPUT" >&2
  exit 2
fi

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
picture="testsrc2=size=640x360:rate=24:duration=10"
picture+=",drawtext=fontfile=$font:text='source frame %{frame_num}':fontsize=48"
picture+=":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=12:x=(w-tw)/2:y=(h-th)/2"
# A quiet tone, and a 5 ms click where every second begins.
tone="0.2*sin(2*PI*440*t)+0.7*lt(mod(t\,1)\,0.005)"
sound="aevalsrc=$tone|$tone:channel_layout=stereo:sample_rate=48000:duration=10"

ffmpeg -v error -y -f lavfi -i "$picture" -f lavfi -i "$sound" \
  -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k "$1"
