#!/usr/bin/python3
"""Writes the files of the whole-scenario test into a resource root:
graphics/scene.fbx (through tools/fbxgen.py): a red floor quad lying under
the scene's default camera, lit by a lamp above it, a locator "Label" far to
the side, and one take moving the locator for a second; graphics/paint.png,
a small green picture for a material slot (ffmpeg); sounds/click.ogg and
sounds/theme.mp3, half a second of a 440 Hz tone each (ffmpeg).

    make_scene.py ROOT
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import fbxgen  # noqa: E402


def scene_document():
    document = fbxgen.ObjectsDocument(settings={"UpAxis": 1, "FrontAxis": 2, "FrontAxisSign": 1})
    floor = document.add_model("Floor", "Mesh", rotation=(-90.0, 0.0, 0.0), scaling=(200.0, 200.0, 200.0))
    document.add_raw_geometry(floor, [-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0], indices=[0, 1, -3, 2, 1, -4],
                              normals=[0, 0, 1] * 6, colour=(1.0, 0.0, 0.0))
    document.connect(document.add_material("Red", (1.0, 0.0, 0.0)), floor)
    lamp = document.add_model("Lamp", "Light", translation=(0.0, 300.0, 0.0))
    document.connect(document.add_attribute("NodeAttribute::Lamp", "Light", "Light",
                                            [fbxgen.property_line("Intensity", 100)]), lamp)
    label = document.add_null("Label", translation=(5000.0, 0.0, 5000.0))
    document.add_animation("Take", label, [0.0, 1.0], [5000.0, 5100.0])
    return document


def ffmpeg(*arguments):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + list(arguments), check=True)


def main():
    root = sys.argv[1]
    for folder in ("graphics", "sounds"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, "graphics", "scene.fbx"), "w", newline="\n") as out:
        out.write(scene_document().text())
    ffmpeg("-f", "lavfi", "-i", "color=c=green:s=8x8", "-frames:v", "1", os.path.join(root, "graphics", "paint.png"))
    tone = "sine=frequency=440:sample_rate=44100:duration=0.5"
    ffmpeg("-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "libvorbis", os.path.join(root, "sounds", "click.ogg"))
    ffmpeg("-f", "lavfi", "-i", tone, "-ac", "1", "-c:a", "libmp3lame", os.path.join(root, "sounds", "theme.mp3"))


if __name__ == "__main__":
    main()
