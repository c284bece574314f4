#!/bin/sh
# Peak memory of model files just under the model file limit, one fresh
# process each (model_memory), beside /usr/bin/time's maximum resident size:
# JSON texts of one-character values and of empty brackets (".quorl", glTF,
# scene, material), glTF records, one glTF accessor read by many meshes
# (".gltf" with its buffer, ".glb"), text FBX of corners and of bare lines
# (both layers), OBJ faces.
#
#   bench/model_memory.sh BUILD [MEGABYTES]
#
# BUILD is a release build folder with model_memory built
# (cmake --build BUILD --target model_memory); MEGABYTES (default 255) is
# each file's size. The files are made in a temporary folder and removed.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=$1
megabytes=${2:-255}
root=$(mktemp -d /tmp/quorlmodelmemXXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/graphics"

python3 - "$root" "$megabytes" <<'PYTHON'
import os, struct, sys
root, size = sys.argv[1], int(sys.argv[2]) << 20

def fill(path, head, piece, tail, room=size):
    # head, then piece repeated, then tail: `room` bytes at most.
    count = (room - len(head) - len(tail)) // len(piece)
    with open(path, "wb") as out:
        out.write(head)
        block = piece * 65536
        whole, rest = divmod(count, 65536)
        for _ in range(whole):
            out.write(block)
        out.write(piece * rest)
        out.write(tail)
    return count

asset = b'{"asset": {"version": "2.0"}, '
fill(f"{root}/digits.quorl", b'{"model": "none.gltf", "pad": [0', b',0', b']}')
fill(f"{root}/brackets.quorl", b'{"model": "none.gltf", "pad": [[]', b',[]', b']}')
fill(f"{root}/nodes.gltf", asset + b'"nodes": [{}', b',{}', b']}')
fill(f"{root}/digits.gltf", asset + b'"extras": [0', b',0', b']}')
fill(f"{root}/entities.quorlscene", b'{"entities": [{}', b',{}', b']}')
fill(f"{root}/lights.quorlscene", b'{"lights": [{}', b',{}', b']}')
fill(f"{root}/digits.material", b'{"name": "m", "pad": [0', b',0', b']}')

# One accessor of 16 M positions (192 MB of buffer, all zero) read by 64
# meshes of one primitive each, and a node for each mesh.
vertices = 16 << 20
meshes = ", ".join('{"primitives": [{"attributes": {"POSITION": 0}}]}' for _ in range(64))
nodes = ", ".join('{"mesh": %d}' % m for m in range(64))
def gltf(uri):
    buffer = ('{"uri": "%s", ' % uri if uri else "{") + '"byteLength": %d}' % (vertices * 12)
    return ('{"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [%s]}], "nodes": [%s], '
            '"meshes": [%s], "accessors": [{"bufferView": 0, "componentType": 5126, "count": %d, "type": "VEC3"}], '
            '"bufferViews": [{"buffer": 0, "byteLength": %d}], "buffers": [%s]}'
            % (", ".join(str(m) for m in range(64)), nodes, meshes, vertices, vertices * 12, buffer)).encode()
with open(f"{root}/reuse.gltf", "wb") as out:
    out.write(gltf("reuse.bin"))
with open(f"{root}/reuse.bin", "wb") as out:
    out.truncate(vertices * 12)
json = gltf(None)
json += b" " * (-len(json) % 4)
binary = vertices * 12
with open(f"{root}/reuse.glb", "wb") as out:
    out.write(struct.pack("<4sII", b"glTF", 2, 12 + 8 + len(json) + 8 + binary))
    out.write(struct.pack("<I4s", len(json), b"JSON") + json)
    out.write(struct.pack("<I4s", binary, b"BIN\0"))
    out.truncate(12 + 8 + len(json) + 8 + binary)

# Text FBX: a mesh of three control points whose polygon list takes the
# file (a whole vertex for every 2.3 bytes), and a file of bare lines.
head = (b'; FBX 7.3.0 project file\nObjects:  {\n\tGeometry: 1, "Geometry::g", "Mesh" {\n'
        b'\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n\t\tPolygonVertexIndex: *%d {\n\t\t\ta: 0,1,-3')
tail = (b'\n\t\t}\n\t}\n\tModel: 2, "Model::m", "Mesh" {\n\t}\n}\n'
        b'Connections:  {\n\tC: "OO",1,2\n\tC: "OO",2,0\n}\n')
count = (size - len(head) - 16 - len(tail)) // 7
for name in ("corners.fbx", "graphics/corners.fbx"):
    fill(f"{root}/{name}", head % (3 * count + 3), b',0,1,-3', tail, len(head % (3 * count + 3)) + 7 * count + len(tail))
for name in ("lines.fbx", "graphics/lines.fbx"):
    fill(f"{root}/{name}", b'; FBX 7.3.0 project file\n', b'a\n', b'')
fill(f"{root}/graphics/faces.obj", b'# object a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0 0\nvn 0 0 1\n',
     b'f 1/1/1 2/1/1 3/1/1\n', b'')
PYTHON

# Each load may take 4 GiB of address space at most: a case that would take
# more fails (it shows as a crash) instead of taking a shared machine's memory.
run() {
  (ulimit -v 4194304; /usr/bin/time -f "%M" -o "$root/time" "$build/bench/model_memory" "$@" 2>"$root/log") || true
  printf '  (time -v peak %s MB) %s\n' "$(($(cat "$root/time") / 1024))" \
    "$(grep -m1 -i 'refused\|not ' "$root/log" | cut -c1-160)"
}
printf 'reader name file-MB peak-MB seconds result\n'
for name in digits.quorl brackets.quorl nodes.gltf digits.gltf reuse.gltf reuse.glb corners.fbx lines.fbx; do
  run model "$root" $name
done
run scene "$root" entities.quorlscene
run scene "$root" lights.quorlscene
run material "$root" digits.material
run file3d "$root" faces.obj
run file3d "$root" corners.fbx
run file3d "$root" lines.fbx
run grpmodel "$root" corners.fbx
run grpmodel "$root" lines.fbx
