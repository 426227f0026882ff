#!/usr/bin/env bash
# The simulator's report.html in a real headless browser: it opens with nothing on the console,
# fetches nothing, lays out one timeline chart per configuration, and a configuration name
# carrying markup (a profile text swept to a script tag) shows as text instead of running.
# Exit code 77 (skipped) only when Chromium is missing.
set -euo pipefail
brickyard=$1
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "SKIP: Chromium is not installed (tools/test-packages.txt lists it); the HTML report was not opened"
  exit 77
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

markup="</title><script>console.log('injected')</script>"
"$brickyard" simulate --sessions 2 --minutes 1 --seed 3 --out "$root/out" \
  --sweep AdInter=true,false --sweep "profile:/admob/adapters/0/description=Ready,$markup" \
  --limit 'time_in_ads<0.5' > "$root/stdout" 2> "$root/stderr" || { cat "$root/stderr"; fail "simulate failed"; }
page="$root/out/report.html"
[ -s "$page" ] || fail "no report.html"
# Self-contained: no address to fetch anything from, no external script, style or font.
if grep -Eq 'https?://|src=|href=|@import|url\(' "$page"; then fail "the page refers to something outside it"; fi

HOME="$root" timeout 120 "$browser" --headless --disable-gpu --no-sandbox --no-first-run --user-data-dir="$root/profile" \
  --enable-logging=stderr --v=0 --dump-dom "file://$page" > "$root/dom" 2> "$root/browser" || {
  cat "$root/browser"; fail "the browser did not open the page"; }
if grep -q ':CONSOLE' "$root/browser"; then grep ':CONSOLE' "$root/browser"; fail "the page wrote to the console"; fi
grep -q 'data-rendered="4"' "$root/dom" || { grep -o '<p id="chart-check"[^>]*>' "$root/dom" || true; fail "not 4 timeline charts laid out (2 x 2 configurations)"; }
grep -q '<output id="chart-count">4</output>' "$root/dom" || fail "the chart count was not written into the page"
grep -q '&lt;/title&gt;&lt;script&gt;' "$root/dom" || fail "the configuration name with markup is not shown as text"
echo "ok: report.html opens cleanly with 4 timeline charts"
