#!/bin/sh
# Makes the sound fixtures of the media tests with Debian's ffmpeg, and beside
# each good one its reference PCM ("<name>.pcm": what ffmpeg itself decodes it
# to, signed 16-bit little-endian interleaved).
#   make_sounds.sh OUTPUT_FOLDER
# Does nothing when the folder was made by this very script already.
set -eu

out=${1:?usage: make_sounds.sh OUTPUT_FOLDER}
script=$0
stamp="$out/.made"
if [ -f "$stamp" ] && [ "$stamp" -nt "$script" ]; then exit 0; fi
command -v ffmpeg >/dev/null || { echo "make_sounds: ffmpeg not found: install the Debian package ffmpeg" >&2; exit 1; }

mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
tone="sine=frequency=440:sample_rate=44100"

ff -f lavfi -i "$tone:duration=0.5" -ac 1 -c:a libmp3lame mono.mp3
ff -f lavfi -i "$tone:duration=0.5" -ac 2 -c:a libvorbis stereo.ogg
# Plain PCM WAV: the header carries no channel mask, only the count.
# The same Ogg in pages of 20 ms, so damage to one page spares the others.
ff -f lavfi -i "$tone:duration=0.5" -ac 2 -c:a libvorbis -page_duration 20000 paged.ogg
ff -f lavfi -i "$tone:duration=0.5" -ac 2 -c:a pcm_s16le plain.wav
ff -f lavfi -i "$tone:duration=0.5" -af "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" -c:a flac s51.flac
# A minute of stereo: its PCM (10,584,000 bytes) outgrows one 10,000,000-byte step.
ff -f lavfi -i "$tone:duration=60" -ac 2 -c:a libvorbis long.ogg
ff -f lavfi -i "$tone:duration=60" -ac 2 -c:a libmp3lame long.mp3
ff -f lavfi -i "color=c=red:s=16x16" -frames:v 1 cover.png
ff -i mono.mp3 -i cover.png -map 0:a -map 1:v -c:a copy -c:v png -disposition:v attached_pic cover.mp3
# Written to a pipe, Matroska records no duration at all, and NUT none for
# its stream (only one for the whole file).
ff -f lavfi -i "$tone:duration=0.5" -ac 2 -c:a libvorbis -f matroska pipe:1 > nodur.mka
ff -f lavfi -i "$tone:duration=0.5" -ac 2 -c:a pcm_s16le -f nut pipe:1 > filedur.nut
# A minute that says nothing of its length: decoding must grow past one step.
ff -i long.ogg -c copy -f matroska pipe:1 > longnodur.mka
# Sound bombs: ten minutes of silence (115 MB of PCM) in a few kilobytes,
# once with its duration in the header and once with none, so only the
# decoded PCM tells.
ff -f lavfi -i "anullsrc=r=48000:cl=stereo:d=600" -c:a flac silence.flac
ff -i silence.flac -c copy -f matroska pipe:1 > silencenodur.mka
: > empty.mp3
printf 'This is not a sound, only text named like one.\n' > x.mp3

for f in mono.mp3 stereo.ogg plain.wav long.ogg long.mp3 cover.mp3 nodur.mka filedur.nut longnodur.mka; do
  ff -i "$f" -map 0:a:0 -f s16le -c:a pcm_s16le "$f.pcm"
done
touch "$stamp"
