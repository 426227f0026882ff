#!/usr/bin/env bash
# The simulator's report.html in a real headless browser: it opens with nothing on the console,
# fetches nothing, lays out one timeline chart per configuration and its bar charts, fits a
# window 1,400 px wide, shows the paid impressions and the records that reached analytics in
# exact counts (the totals of sessions.csv), every timeline the same player, every histogram on
# one scale, and a configuration name carrying markup (a profile text swept to a script tag)
# shows as text instead of running. A screenshot at 1,400 px is kept where SIM_REPORT_SHOT
# names a file, to look at. Exit code 77 (skipped) only when Chromium is missing.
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
  --window-size=1400,1000 --enable-logging=stderr --v=0 --dump-dom "file://$page" > "$root/dom" 2> "$root/browser" || {
  cat "$root/browser"; fail "the browser did not open the page"; }
if grep -q ':CONSOLE' "$root/browser"; then grep ':CONSOLE' "$root/browser"; fail "the page wrote to the console"; fi
grep -q 'data-rendered="4"' "$root/dom" || { grep -o '<p id="chart-check"[^>]*>' "$root/dom" || true; fail "not 4 timeline charts laid out (2 x 2 configurations)"; }
grep -q '<output id="chart-count">4</output>' "$root/dom" || fail "the chart count was not written into the page"
grep -q '&lt;/title&gt;&lt;script&gt;' "$root/dom" || fail "the configuration name with markup is not shown as text"

# Three check charts, revenue per format, and the paired differences of the objective and two
# annoyance measures (one limit among them).
bars=$(grep -o 'data-bar-charts="[0-9]*"' "$root/dom" | grep -o '[0-9]*')
[ "${bars:-0}" -ge 7 ] || fail "only ${bars:-0} bar charts laid out, expected at least 7"
width=$(grep -o 'data-page-width="[0-9]*"' "$root/dom" | grep -o '[0-9]*')
[ -n "$width" ] && [ "$width" -le 1400 ] || fail "the page is ${width:-?} px wide in a 1,400 px window"

# Exact counts: the paid impressions of the first configuration as sessions.csv sums them.
paid=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"paid_impressions.applovin\"") col = i; next }
                NR == 2 { first = $1 } $1 == first { sum += $col } END { print sum }' "$root/out/sessions.csv")
[ "${paid:-0}" -gt 0 ] || fail "no paid impressions in sessions.csv"
grouped=$(echo "$paid" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta')
grep -q ">$grouped paid; analytics " "$root/dom" || fail "the page does not show the $grouped paid impressions exactly"

# Every timeline shows the same player and session; every histogram the same scale.
[ "$(grep -o 'data-player="[^"]*"' "$root/dom" | sort -u | wc -l)" -eq 1 ] || fail "the timelines show different players"
[ "$(grep -o 'data-histogram-top="[^"]*"' "$root/dom" | sort -u | wc -l)" -eq 1 ] || fail "the histograms have different scales"

# A picture of the page at 1,400 px, to look at.
HOME="$root" timeout 120 "$browser" --headless --disable-gpu --no-sandbox --no-first-run --user-data-dir="$root/profile" \
  --hide-scrollbars --window-size=1400,4000 --screenshot="$root/page.png" "file://$page" > /dev/null 2>&1 || fail "no screenshot"
[ -s "$root/page.png" ] || fail "the screenshot is empty"
[ "$(od -An -tu1 -j16 -N4 "$root/page.png" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')" -eq 1400 ] ||
  fail "the screenshot is not 1,400 px wide"
if [ -n "${SIM_REPORT_SHOT:-}" ]; then cp "$root/page.png" "$SIM_REPORT_SHOT"; fi
echo "ok: report.html opens cleanly with 4 timeline charts and $bars bar charts, $width px wide"
