#!/usr/bin/env bash
# Writes NAME.boxes beside every NAME.html here: the border box of each
# element with an id ("id x y width height", page pixels from the top-left
# corner) as Debian's chromium lays the page out in an 800x600 viewport,
# with the fonts scripts/install-deps installs. The layout tests compare the
# widget layout with these files, so running the tests needs no browser: only
# this script does (scripts/install-deps fixtures).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../../scripts/install-deps" fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for page in "$here"/*.html; do
  name=$(basename "$page" .html)
  sed "s|</body>|<script src=\"file://$here/boxes.js\"></script></body>|" "$page" > "$work/$name.html"
  # The window is taller than the viewport by the height of the browser's bar.
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=800,687 \
    --dump-dom "file://$work/$name.html" 2>/dev/null > "$work/$name.dom"
  python3 - "$work/$name.dom" > "$here/$name.boxes" <<'PY'
import sys
from html.parser import HTMLParser

class Boxes(HTMLParser):
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html" and a.get("data-viewport") != "800 600":
            sys.exit("viewport is %s, not 800 600" % a.get("data-viewport"))
        if "id" in a and "data-box" in a:
            print(a["id"], a["data-box"])

Boxes().feed(open(sys.argv[1], encoding="utf-8").read())
PY
done
