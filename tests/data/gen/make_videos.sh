#!/bin/sh
# Makes the video fixtures of the media tests with Debian's ffmpeg (libx264 as
# packaged), into OUTPUT_FOLDER/video/ (the resource folder "video" of a
# resource root at OUTPUT_FOLDER), and beside the checked ones the reference
# planes of their first picture ("<name>.yuv": what ffmpeg itself decodes it
# to, planar YUV 4:2:0, Y then U then V, rows packed).
#   make_videos.sh OUTPUT_FOLDER
# Does nothing when the folder was made by this very script already.
set -eu

out=${1:?usage: make_videos.sh OUTPUT_FOLDER}
script=$0
stamp="$out/.made"
if [ -f "$stamp" ] && [ "$stamp" -nt "$script" ]; then exit 0; fi
command -v ffmpeg >/dev/null || { echo "make_videos: ffmpeg not found: install the Debian package ffmpeg" >&2; exit 1; }

mkdir -p "$out/video"
cd "$out/video"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
h264="-c:v libx264 -pix_fmt yuv420p"

ff -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 $h264 v320.mp4
ff -f lavfi -i testsrc2=size=1280x720:rate=25 -t 1 $h264 v1280.mp4
# The decoder pads 330-pixel rows: its line stride differs from the width.
ff -f lavfi -i testsrc2=size=330x240:rate=25 -t 1 $h264 v330.mp4
ff -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=d=1 -t 1 $h264 -c:a aac -shortest av.mp4
ff -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx264 -pix_fmt yuv444p -profile:v high444 v444.mp4
ff -f lavfi -i color=c=red:s=64x64:rate=25 -t 1 $h264 red.mp4
ff -f lavfi -i sine=d=1 -c:a aac audioonly.mp4
# Names the player must take: the extension is compared in lower case.
cp red.mp4 intro.MP4
printf 'This is not a video, only text named like one.\n' > x.mp4

for f in v320.mp4 v1280.mp4 v330.mp4 red.mp4; do
  ff -i "$f" -frames:v 1 -f rawvideo -pix_fmt yuv420p "$f.yuv"
done
touch "$stamp"
