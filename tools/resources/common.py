"""Shared helpers of the resource generators: arguments, content, safe writes.

Every generator takes the same two folders: the content root it reads the
hand-written files from (cards.json, fx.json, library.json, the figures) and
the output root it writes the binary files into. Both default to the
repository's resources/ folder; the reproducibility test points the output at
a scratch folder and compares.
"""

import argparse
import json
import os
import sys

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_ROOT = os.path.join(REPOSITORY, "resources")


def parse_arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--content", default=DEFAULT_ROOT, help="folder holding the hand-written content")
    parser.add_argument("--out", default=DEFAULT_ROOT, help="resource root to write into")
    return parser.parse_args()


def fail(message):
    sys.stderr.write("%s: %s\n" % (os.path.basename(sys.argv[0]), message))
    sys.exit(1)


def warn(message):
    sys.stderr.write("%s: %s\n" % (os.path.basename(sys.argv[0]), message))


def read_json(content_root, name):
    path = os.path.join(content_root, name)
    try:
        with open(path, encoding="utf-8") as stream:
            return json.load(stream)
    except (OSError, ValueError) as error:
        fail("cannot read %s: %s" % (path, error))


def write_bytes(path, data):
    """Writes under a temporary name and renames, so a reader never sees half a
    file; an identical file is left alone so its time stamp stays put."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, "rb") as stream:
            if stream.read() == data:
                return
    except OSError:
        pass
    temporary = path + ".part"
    with open(temporary, "wb") as stream:
        stream.write(data)
    os.replace(temporary, path)


def fx_entries(content_root):
    return read_json(content_root, "fx.json")["fx"]


def figures(content_root):
    """(creature, Spanish name, cover path under graphics/) for every book.
    A book or figure that lacks what a cover needs is named in one line and
    left out, so the rest is still made."""
    result = []
    for book in read_json(content_root, "library.json")["library"]:
        try:
            figure_path = os.path.join(content_root, "graphics", "gloamwick", book["file"])
            creature, name = book["id"].replace("_book", ""), book["name"]
        except (KeyError, TypeError, AttributeError) as error:
            warn("library.json: a book lacks %s: its cover is not made" % error)
            continue
        figure = read_json(os.path.dirname(figure_path), os.path.basename(figure_path))
        material = figure.get("material") if isinstance(figure, dict) else None
        albedo = material.get("albedo") if isinstance(material, dict) else None
        if not isinstance(albedo, str):
            warn("%s lacks a material with an albedo: the cover of %s is not made" % (figure_path, creature))
            continue
        result.append((creature, name, albedo))
    return result


def cards(content_root):
    return read_json(content_root, "cards.json")["cards"]
