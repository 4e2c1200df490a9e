#!/usr/bin/env bash
# Measures the web build as served compressed: Lighthouse (mobile) on Debian's Chromium, the
# page's processor time at rest and its first drawn frame (bench/web/measure.mjs). Builds the
# page first (scripts/web-build.sh). The figures go to build-bench/web/ and into the web section
# of docs/performance.md by hand; nothing here passes or fails.
#
#   bench/web/run.sh [--runs N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/scripts/web-build.sh"
"$root/scripts/install-missing.sh" --no-recommends chromium
cd "$here"
npm ci --no-audit --no-fund --loglevel=error
node measure.mjs "$root/build-web/site" "$root/build-bench/web" "$@"
