#!/bin/bash
# What the program holds, and how soon it ends, on a menu page of sixteen
# distinct 5700 x 5700 PNGs (about 130 MB each decoded, 126 KB as files;
# SIDE=4800 makes them 92 MB, under what a frame may decode; SIDE=1400,
# 7.8 MB each, are all decoded and kept).
# The page's pictures decode on the main thread as the intro shows it;
# those past the program's budget are refused. The program is asked to end
# (SIGINT, or Escape through xdotool) at moments from 0 to 2 s after the
# page begins (the page font manager's first line); each run prints how long
# the program took to end, the processor time its main thread used after the
# request (read from the kernel's schedstat every 10 ms while it lives, so
# the time the machine's other work takes does not count), the page's
# pictures left unread and the textures uploaded after the request, and its
# peak resident memory. Target: at most 0.25 s of the main thread's time
# after Escape at SIDE=1400, no texture uploaded after it.
#
# PAGE picks the menu page: "large" (the default, as above), "line" (one
# 4096 x 4608 picture, 96 MiB with its mipmaps, all one frame may upload: a
# run-length Targa of 740 KB named .png) or "game" (the game's own page).
# AFTER names the log line the delays count from (default the page font
# manager's first line, in the intro's first frame): "Loading texture to
# GPU : menu/line.png" asks during the line picture's upload (its storage
# first), "Pictures and sounds decoded" during the drawing ahead of the
# shelves once the load has ended.
#
#   bench/held_budget.sh [program] [ending: int|escape] [delays in seconds...]
#   bench/held_budget.sh build/release/game/gloamwick int 0 0.25 0.5 1 2
#   SIDE=1400 bench/held_budget.sh build/release/game/gloamwick escape 0.05 0.1 0.2
#   PAGE=line AFTER="Loading texture to GPU : menu/line.png" bench/held_budget.sh PROGRAM int 0 0.1 0.2
#   PAGE=game AFTER="Pictures and sounds decoded" bench/held_budget.sh PROGRAM int 0 0.05 0.1 0.2
#
# Needs the generated resources (any build of the game makes them), Xvfb
# when there is no display, xdotool for Escape, GNU time.
set -euo pipefail
"$(dirname "$0")/../scripts/install-deps" bench
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/release/game/gloamwick}")
ending=${2:-int}
shift $(( $# >= 2 ? 2 : $# ))
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(0 0.25 0.5 1 2)

if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$ending" "${delays[@]}"; fi

run=$(mktemp -d /tmp/heldbudget-XXXXXX)
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/resources/video"
for folder in sounds fonts; do ln -s "$here/resources/$folder" "$run/resources/$folder"; done
cp "$here"/resources/*.json "$run/resources/"
cp -r "$here/resources/graphics" "$run/resources/graphics"
printf '[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\n[SOUND]\nisactive=no\n' \
  > "$run/resources/quorl.ini"
page=${PAGE:-large}
trigger=${AFTER:-GRPFONTMANAGER::Init}
[ "$page" = game ] || python3 - "$run/resources/graphics" "${SIDE:-5700}" "$page" <<'EOF'
import os, struct, sys, zlib
graphics, side, page = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(os.path.join(graphics, 'menu'), exist_ok=True)
buttons = '<button id="start">empezar</button><button id="exit">salir</button>\n</body></html>\n'
if page == 'line':
    # Rows of runs of 128 pixels of one colour, two colours row by row.
    width, height = 4096, 4608
    targa = bytearray(18)
    targa[2], targa[16], targa[17] = 10, 32, 0x28
    targa[12:16] = struct.pack('<HH', width, height)
    rows = [bytes([0x80 | 127]) + (b'\x20\x60\xa0\xff' if y % 2 else b'\xa0\x60\x20\xff') for y in range(2)]
    for y in range(height):
        targa += rows[y % 2] * (width // 128)
    open(os.path.join(graphics, 'menu', 'line.png'), 'wb').write(targa)
    open(os.path.join(graphics, 'gloamwick.html'), 'w').write(
        '<html><head><style>\n#p { width:400px; height:400px; background-image:url(menu/line.png); }\n'
        '</style></head><body>\n<div id="p"></div>\n' + buttons)
    sys.exit(0)
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(b'\0' * (side * (side * 4 + 1)), 6)) + chunk(b'IEND', b''))
page = '<html><head><style>\n.p { width:40px; height:40px; }\n'
for i in range(16):
    open(os.path.join(graphics, 'menu', 'large%d.png' % i), 'wb').write(png)
    page += '#p%d { background-image:url(menu/large%d.png); }\n' % (i, i)
page += '</style></head><body>\n' + ''.join('<div class="p" id="p%d"></div>\n' % i for i in range(16))
page += '<button id="start">empezar</button><button id="exit">salir</button>\n</body></html>\n'
open(os.path.join(graphics, 'gloamwick.html'), 'w').write(page)
EOF

now() { date +%s.%N; }
for delay in "${delays[@]}"; do
  # The last run's log goes first: its lines must not start this run's delay.
  rm -f "$run/log.txt"
  (cd "$run" && exec /usr/bin/time -f "peak_kb=%M" "$program" > log.txt 2>&1) &
  timer=$!
  until grep -qF "$trigger" "$run/log.txt" 2>/dev/null; do
    sleep 0.02
    kill -0 $timer 2>/dev/null || { echo "the program ended early"; exit 1; }
  done
  sleep "$delay"
  pid=$(pgrep -P $timer)
  # The nanoseconds the main thread has run (its id is the process's).
  ran() { awk '{ print $1 }' "/proc/$pid/task/$pid/schedstat" 2>/dev/null || true; }
  if [ "$ending" = escape ]; then
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    xdotool windowfocus --sync "$window" > /dev/null 2>&1 || true
    ranBefore=$(ran)
    logBefore=$(wc -l < "$run/log.txt")
    asked=$(now)
    xdotool key Escape || echo "xdotool could not press Escape"
  else
    ranBefore=$(ran)
    logBefore=$(wc -l < "$run/log.txt")
    asked=$(now)
    kill -INT "$pid"
  fi
  ranLast=$ranBefore
  for _ in $(seq 1500); do
    kill -0 $timer 2>/dev/null || break
    now_ran=$(ran)
    [ -n "$now_ran" ] && ranLast=$now_ran
    sleep 0.01
  done
  kill -0 $timer 2>/dev/null && { echo "not ended within 15 s"; kill -KILL "$pid"; }
  wait $timer || true
  ended=$(now)
  # The budget's refusals (LOADBUDGET.cpp): past what the program holds or
  # what a frame may decode, and before the decode a texture that could
  # never be uploaded or is wider than any texture.
  refused=$(grep -cE "refused( before its decode)?: its .*(would take (what the program holds|this frame) past|could never be uploaded within|is past the largest)" \
    "$run/log.txt" || true)
  after=$(tail -n +"$((logBefore + 1))" "$run/log.txt")
  unread=$(grep -c "menu/large[0-9]*\.png not read: the program is ending" <<< "$after" || true)
  # Uploads tried once the program had seen the request (each is put off).
  seen=$(sed -n '/The stop key is pressed\|The end is asked for in the window/,$p' <<< "$after")
  tried=$(grep -c "Loading texture to GPU : menu/" <<< "$seen" || true)
  putOff=$(grep -c "The texture menu/.* is not uploaded: the program is ending" <<< "$seen" || true)
  printf '%s at %4s s: ended %.2f s after it was asked, main thread %.3f s of processor time after it, ' \
    "$ending" "$delay" "$(echo "$ended - $asked" | bc)" "$(echo "($ranLast - $ranBefore) / 1000000000" | bc -l)"
  printf '%s pictures not read, %s uploads tried once it was seen (%s put off), %s refusals, %s\n' "$unread" \
    "$tried" "$putOff" "$refused" \
    "$(tail -n 1 "$run/log.txt")"
done
