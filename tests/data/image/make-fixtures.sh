#!/bin/sh
# Remakes the image fixtures that are not built by the tests themselves
# (needs the Debian package imagemagick). Run from this folder.
set -e
convert -delay 10 -size 4x3 xc:red xc:lime xc:blue three.gif
convert -delay 10 -size 4x3 xc:red xc:lime xc:blue xc:white xc:black five.gif
convert -delay 10 -size 2x2 xc:red -fill blue -draw 'point 0,0' -size 2x2 xc:lime corner.gif
