#!/usr/bin/env python3
"""Finishes a built web site: stamps the version of its files, writes the manifest and the
service worker, and puts a gzip and a brotli copy beside each file that a server can send
compressed.

    finish_site.py SITE [--no-compress]

The version is a hash of every file the page uses, so a change to any of them is a new version.
The page's addresses carry it (index.js?v=..., and the .wasm and .data through Module.locateFile),
and the service worker keeps each version in a cache of its own. Running it again on a finished
site gives the same version, or a new one if a file changed.
"""
import argparse
import gzip
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
# The files of the first start: fetched by the page, kept by the service worker.
CODE = ["index.js", "index.worker.js", "index.wasm", "index.data"]
ICONS = [("icon-192.png", "192x192", "any"), ("icon-512.png", "512x512", "any"),
         ("maskable-512.png", "512x512", "maskable")]
OTHER_ICONS = ["icon-180.png"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".json")
VERSION_META = re.compile(r'(<meta name="picquiz-version" content=")([^"]*)(")')
SCRIPT_SRC = re.compile(r'src="index\.js(\?v=[^"]*)?"')
THEME_META = re.compile(r'(<meta name="theme-color" content=")([^"]*)(")')


def fail(message):
    sys.exit(f"finish_site.py: {message}")


def palette():
    style = json.loads((ROOT / "assets" / "art" / "style.json").read_text(encoding="utf-8"))
    return style["palette"]


def manifest_text():
    colours = palette()
    icons = [{"src": f"icons/{name}", "sizes": size, "type": "image/png", "purpose": purpose}
             for name, size, purpose in ICONS]
    manifest = {
        "id": "./",
        "name": "Picture Quiz",
        "short_name": "Picture Quiz",
        "description": "A picture quiz: each picture stands for a word or phrase; spell it on the keyboard.",
        "lang": "en",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": colours["primary"],
        "background_color": colours["background"],
        "icons": icons,
    }
    return json.dumps(manifest, indent=2, ensure_ascii=False) + "\n"


def page_without_version(html):
    """The page as the build left it, whatever version a previous run stamped on it."""
    html = VERSION_META.sub(r"\1dev\3", html)
    return SCRIPT_SRC.sub('src="index.js"', html)


def version_of(site, html):
    digest = hashlib.sha256(page_without_version(html).encode("utf-8"))
    for name in CODE + ["manifest.webmanifest"] + [f"icons/{n}" for n, _, _ in ICONS] + [f"icons/{n}" for n in OTHER_ICONS]:
        digest.update(name.encode("utf-8") + b"\0")
        digest.update((site / name).read_bytes())
    digest.update((HERE / "sw.js").read_bytes())
    return digest.hexdigest()[:16]


def compress(site):
    brotli = shutil.which("brotli")
    if not brotli:
        fail("brotli is missing (Debian: brotli)")
    for old in list(site.rglob("*.gz")) + list(site.rglob("*.br")):
        old.unlink()
    for f in sorted(site.rglob("*")):
        if not f.is_file() or f.suffix not in COMPRESSED:
            continue
        data = f.read_bytes()
        # mtime 0: the same file compresses to the same bytes on every build.
        f.with_name(f.name + ".gz").write_bytes(gzip.compress(data, compresslevel=9, mtime=0))
        subprocess.run([brotli, "--best", "--force", f"--output={f}.br", str(f)], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site", type=pathlib.Path)
    parser.add_argument("--no-compress", action="store_true", help="leave out the .gz and .br copies")
    args = parser.parse_args()
    site = args.site
    for name in ["index.html"] + CODE + [f"icons/{n}" for n, _, _ in ICONS] + [f"icons/{n}" for n in OTHER_ICONS]:
        if not (site / name).is_file():
            fail(f"{site / name} is missing: build the page (scripts/web-build.sh) first")

    (site / "manifest.webmanifest").write_text(manifest_text(), encoding="utf-8")
    page = site / "index.html"
    html = page.read_text(encoding="utf-8")
    if not VERSION_META.search(html) or not SCRIPT_SRC.search(html):
        fail(f"{page}: no picquiz-version meta or no index.js script: is web/shell.html the page's shell?")
    # The browser's bar takes the manifest's colour, the palette's.
    html = THEME_META.sub(lambda m: m.group(1) + palette()["primary"] + m.group(3), html)
    version = version_of(site, html)
    html = VERSION_META.sub(lambda m: m.group(1) + version + m.group(3), page_without_version(html))
    html = SCRIPT_SRC.sub(f'src="index.js?v={version}"', html)
    page.write_text(html, encoding="utf-8")

    files = ["./"] + [f"{name}?v={version}" for name in CODE] + ["manifest.webmanifest"]
    files += [f"icons/{n}" for n, _, _ in ICONS] + [f"icons/{n}" for n in OTHER_ICONS]
    worker = (HERE / "sw.js").read_text(encoding="utf-8")
    worker = worker.replace("'@VERSION@'", json.dumps(version)).replace("@FILES@", json.dumps(files))
    (site / "sw.js").write_text(worker, encoding="utf-8")

    if args.no_compress:
        for old in list(site.rglob("*.gz")) + list(site.rglob("*.br")):
            old.unlink()
    else:
        compress(site)
    print(f"finish_site.py: version {version}, {len(files)} files kept by the service worker")


if __name__ == "__main__":
    main()
