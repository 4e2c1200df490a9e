#!/usr/bin/env bash
# Builds the web page (scripts/web-build.sh) and plays it in Debian's Chromium, driven by
# Playwright (web/test): the game loads, a level is solved by tapping its keys, the next level
# slides in, and a reload keeps the progress. Screenshots go to build-web/test-artefacts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/web-build.sh"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
chromium_bin="${PICQUIZ_CHROMIUM:-$(command -v chromium || true)}"
if [ -z "$chromium_bin" ]; then
    echo "web-test: installing Debian's chromium"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium > /dev/null
    chromium_bin="$(command -v chromium)"
fi
export PICQUIZ_CHROMIUM="$chromium_bin"

cd "$root/web/test"
# playwright-core only: it drives the browser that is installed and downloads none of its own.
npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1 browser.test.mjs
