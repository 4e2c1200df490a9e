#!/usr/bin/env python3
"""Cuts the page's fonts down to the glyphs that the game can show: every letter of printable
ASCII and of the Russian alphabet, and whatever else a text of the game uses (the localisation,
the catalogue, the scene). The desktop game draws with the whole fonts; the page downloads these.

    cut_fonts.py OUT_DIR FONT.ttf...

Runs with Debian's Python, whose fontTools (python3-fonttools) does the cutting.
"""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def glyphs():
    chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0x400, 0x460)}
    texts = [*ROOT.glob("assets/Localization/*.json"), ROOT / "assets/catalogue/levels.json",
             *ROOT.glob("assets/scene/*.json")]
    for f in texts:
        chars |= set(f.read_text(encoding="utf-8"))
    return "".join(sorted(c for c in chars if c >= " "))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    text = out / "glyphs.txt"
    text.write_text(glyphs(), encoding="utf-8")
    for font in map(pathlib.Path, sys.argv[2:]):
        if not font.is_file():
            sys.exit(f"cut_fonts.py: {font} is missing (Debian: fonts-dejavu-core)")
        # Hinting is most of a DejaVu file, and at a phone's pixel density nobody sees it go.
        subprocess.run([sys.executable, "-m", "fontTools.subset", str(font), f"--text-file={text}",
                        "--layout-features=*", "--no-hinting", f"--output-file={out / font.name}"], check=True)


if __name__ == "__main__":
    main()
