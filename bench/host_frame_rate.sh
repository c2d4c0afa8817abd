#!/usr/bin/env bash
# The host on the sample game as a player meets it: its presents a second (counted at Gfx_Swap) and its
# processor share (from /proc) at the start prompt, at the main menu and in play of the sample run level,
# each over ten seconds, the keys held as a player holds them. Under a display:
#
#   xvfb-run -a -s '-screen 0 1280x720x24' bench/host_frame_rate.sh BUILD_DIR SAMPLE_DIR
#
# HOST_LOG=FILE keeps the host's log. Without a display (DISPLAY unset) it measures the title alone: the host at the start prompt with no window.
set -euo pipefail
build=$1
sample=$2
work=$(mktemp -d)
trap '[ -z "${HOST_LOG:-}" ] || cp "$work/log.txt" "$HOST_LOG"; rm -rf "$work"' EXIT
seconds=75
[ -n "${DISPLAY:-}" ] || seconds=30
"$build/bench/host_frame_rate" "$seconds" --game_data_root "$sample" --user_data_root "$work/user" \
  --cache_root "$work/cache" --app.config_file "$work/settings.toml" --hid.mnk_mode=true \
  --ui.fullscreen=false >"$work/seconds.txt" 2>"$work/log.txt" &
host=$!
started=$(date +%s.%N)

# The mean of the seconds FROM to TO of the run.
report() {
  awk -v from="$2" -v to="$3" -v what="$1" '$2 >= from && $2 <= to { p += $4; c += $6; n++ }
    END { if (n) printf "%-13s %5.1f presents/s  %5.1f %% of a core  (seconds %d-%d)\n", what, p / n, 100 * c / n, from, to }' \
    "$work/seconds.txt"
}

hold() {  # a key held as a player holds it
  xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"
}

if [ -z "${DISPLAY:-}" ]; then
  wait "$host" || true
  cat "$work/seconds.txt"
  report "title" 18 30
  exit 0
fi
for _ in $(seq 50); do
  window=$(xdotool search --name '^Orvandel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.2
done
xdotool windowfocus "$window" 2>/dev/null || true
at() {  # waits until T seconds after the host started
  local left
  left=$(awk -v t="$1" -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { d = t - (n - s); print (d > 0 ? d : 0) }')
  sleep "$left"
}
at 28; hold Return  # START at the prompt (shown from about second 16): the main menu
at 32; hold space   # the storage device dialog the menu opens first: "Hard Drive"
at 48; hold space   # "start", once the menu's items are in view: the level list
at 50; hold space   # the first level: its loading page
at 58; hold space   # play, once the level is built
wait "$host" || true
cat "$work/seconds.txt"
report "start prompt" 18 27
report "main menu" 36 47
report "play" 62 75
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load average (1, 5, 15 min): $load"
