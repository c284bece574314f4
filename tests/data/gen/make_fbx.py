#!/usr/bin/python3
"""Writes the text FBX fixtures of the model tests into the folder given:
the game's card and shelves models as tools/fbxgen.py writes them
("card.fbx", "shelves.fbx"). Usage: make_fbx.py OUTPUT_FOLDER
"""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import fbxgen  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_fbx.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    fbxgen.write(os.path.join(folder, "card.fbx"), fbxgen.card_document().text())
    fbxgen.write(os.path.join(folder, "shelves.fbx"), fbxgen.shelves_document().text())


if __name__ == "__main__":
    main()
