#!/bin/sh
# Remakes the TIFF fixtures of the decoder tests from pictures drawn here
# (Debian packages imagemagick and libtiff-tools). Run from this folder.
# The malformed files come from make-malformed.py.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 37 x 23 colour picture and its grey and bilevel forms.
convert -size 37x23 gradient:red-blue \( -size 23x37 gradient:lime-black -rotate 90 \) \
  -compose plus -composite -fill yellow -draw 'circle 18,11 18,4' -alpha off -depth 8 "$tmp/colour.tif"
convert "$tmp/colour.tif" -colorspace gray -depth 8 "$tmp/grey.tif"

convert "$tmp/colour.tif" -compress lzw -define tiff:predictor=2 rgb-lzw-predictor.tif
convert "$tmp/colour.tif" -compress zip rgb-deflate.tif
tiffcp -B -c packbits "$tmp/colour.tif" rgb-packbits-be.tif
tiffcp -c lzw -t -w 16 -l 16 "$tmp/colour.tif" rgb-tiled.tif
tiffcp -c none -p separate -r 5 "$tmp/colour.tif" rgb-planar.tif
convert "$tmp/colour.tif" \( -size 37x23 gradient:white-black \) -alpha off -compose copy-opacity -composite \
  -define tiff:alpha=associated -compress lzw rgba-associated.tif
convert "$tmp/grey.tif" -depth 16 -endian MSB -compress none grey16-be.tif
convert "$tmp/grey.tif" -define quantum:polarity=min-is-white -compress rle grey-white-is-zero.tif
convert "$tmp/colour.tif" -colors 12 -type palette -compress lzw palette.tif
convert "$tmp/grey.tif" -threshold 50% -type bilevel -compress group4 bilevel-g4.tif
# One-dimensional Group 3 without fill bits (the decoder refuses fill bits).
tiffcp -c g3:1d bilevel-g4.tif bilevel-g3.tif
convert "$tmp/colour.tif" -colorspace cmyk -compress lzw cmyk.tif

# A fax page: single pixels alternating in both directions, runs touching
# both edges, a full-width row and a block; white is zero, as fax pages are.
convert -size 37x23 pattern:gray50 \( -size 37x23 xc:white -fill black -draw 'rectangle 0,0 0,22' \
  -draw 'rectangle 36,0 36,22' -draw 'rectangle 5,8 30,12' -draw 'rectangle 0,20 36,20' \) \
  -compose multiply -composite -threshold 50% -type bilevel -depth 1 \
  -define quantum:polarity=min-is-white -compress none "$tmp/fax.tif"
tiffcp -c g4 "$tmp/fax.tif" fax-g4.tif
tiffcp -c g4 -f lsb2msb "$tmp/fax.tif" fax-g4-lsb.tif
tiffcp -c g3:1d -f lsb2msb "$tmp/fax.tif" fax-g3-lsb.tif
# The same page as raw fax data (its one-dimensional Group 3 strip), taken in
# again by fax2tiff: Group 4, and Group 3 without EOL alignment.
tiffcp -c g3:1d -r 1000 "$tmp/fax.tif" "$tmp/fax-g3.tif"
python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
directory = struct.unpack("<I", data[4:8])[0]
tags = {}
for i in range(struct.unpack("<H", data[directory:directory + 2])[0]):
    tag, kind, count, value = struct.unpack("<HHII", data[directory + 2 + 12 * i:directory + 14 + 12 * i])
    tags[tag] = value & 0xFFFF if kind == 3 else value
open(sys.argv[2], "wb").write(data[tags[273]:tags[273] + tags[279]])
' "$tmp/fax-g3.tif" "$tmp/fax.g3"
fax2tiff -1 -M -X 37 -8 -o fax2tiff-g4.tif "$tmp/fax.g3"
fax2tiff -1 -M -X 37 -5 -p -o fax2tiff-g3.tif "$tmp/fax.g3"
# Deflate under its older Compression code, 32946.
cp rgb-deflate.tif rgb-deflate-old-code.tif
tiffset -s 259 32946 rgb-deflate-old-code.tif
