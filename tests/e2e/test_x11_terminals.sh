#!/usr/bin/env bash
# The reader in real terminal programs other than xterm — rxvt-unicode, st and PuTTY's pterm —
# on a private Xvfb, keys typed through XTEST with xdotool. In each: the first screen shows the
# blue frame; the cursor keys and the numeric keypad with NumLock off (which these terminals
# send in their application-mode forms) move the window; Insert in the search field changes the
# cursor's shape; Escape ends the reader with status 0, its terminal modes as they were, the
# normal screen back and the keypad in its normal mode again.
#
# What the reader writes is recorded by running it under script(1); its pictures are kept in
# $E2E_ARTIFACTS when that is set. Skipped (status 77) where no X server can be started or none
# of the terminal programs is installed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_lib.sh"
e2e_init "${1:-}"
x11_require Xvfb xdotool xwd perl script
W="$E2E_WORK"
TOOLS="$(cd "$(dirname "$0")/../tools" && pwd)"

dir="$(e2e_dir)"
# Line N of the manual: 30 characters that differ, place by place, from those of every other
# line, so that the reader writes a line whole wherever it shows it (it writes only the cells
# that change).
line() {
  perl -e 'my @a = (0 .. 9, "A" .. "Z", "a" .. "z");
    print join("", map { $a[($ARGV[0] * 7 + $_) % 62] } 0 .. 29)' "$1"
}
for i in $(seq 1 60); do printf '%s\r\n' "$(line "$i")"; done >"$dir/MANUAL.TXT"


# How many times the reader has written TEXT so far.
written() { grep -aoF -- "$1" "$T/out.log" 2>/dev/null | wc -l; }
# Waits until the reader has written TEXT more than N times.
wait_written() {
  local text="$1" before="$2" what="$3" i
  for i in $(seq 1 50); do
    [ "$(written "$text")" -gt "$before" ] && return 0
    sleep 0.1
  done
  e2e_fail "$TERMINAL: $what: the reader did not draw \"$text\""
}
# Types KEY and checks that the reader then draws TEXT once more.
key_draws() {
  local key="$1" text="$2" before
  before="$(written "$text")"
  xdotool key "$key"
  wait_written "$text" "$before" "$key"
}

try_terminal() {
  TERMINAL="$1"
  shift
  T="$W/$TERMINAL"
  mkdir -p "$T"
  # Inside the terminal: the reader under script, its modes taken before and after inside
  # script's terminal, then a look at what KP_Down sends once the reader has ended.
  cat >"$T/inner.sh" <<INNER
stty -g >'$T/stty.before'
'$E2E_BIN' 2>'$T/stderr'
echo \$? >'$T/status.tmp'
stty -g >'$T/stty.after'
INNER
  cat >"$T/inside.sh" <<INSIDE
cd '$dir' && script -qfc 'sh $T/inner.sh' '$T/out.log'
mv '$T/status.tmp' '$T/status'
perl '$TOOLS/key_sent.pl' '$T/ready' >'$T/key.tmp'
mv '$T/key.tmp' '$T/key'
exec sleep 100000
INSIDE
  env -i PATH="$PATH" HOME="$W" DISPLAY="$DISPLAY" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$@" -e sh "$T/inside.sh" 2>"$T/terminal.stderr" &
  local pid=$!
  X11_PIDS+=("$pid")
  x11_wait_window "$CLASS"

  wait_written "$(line 22)" 0 "first screen"
  sleep 0.5
  local share
  share="$(x11_blue_share "$T/first.png")"
  [ -n "${E2E_ARTIFACTS:-}" ] && cp "$T/first.png" "$E2E_ARTIFACTS/$TERMINAL-first.png"
  awk -v s="$share" 'BEGIN { exit !(s > 0.6) }' ||
    e2e_fail "$TERMINAL: the first screen is not the blue frame (blue share $share)"

  # The cursor keys, then the keypad's keys with NumLock off.
  key_draws Down "$(line 23)"
  key_draws KP_Down "$(line 24)"
  key_draws KP_Next "$(line 46)"
  key_draws KP_Prior "$(line 3)"
  key_draws KP_End "$(line 60)"
  key_draws KP_Home "$(line 1)"
  key_draws KP_Down "$(line 23)"
  key_draws KP_Up "$(line 1)"

  # Insert in the search field: the cursor changes its shape.
  xdotool key F3
  wait_written "Enter Search Text:" 0 "F3"
  sleep 0.3
  local size
  size="$(stat -c %s "$T/out.log")"
  xdotool key Insert
  sleep 0.5
  tail -c +"$((size + 1))" "$T/out.log" | grep -aqE $'\e\\[[0-6] q' ||
    e2e_fail "$TERMINAL: Insert did not change the cursor's shape"
  xdotool key Escape
  sleep 0.3
  xdotool key Escape

  for i in $(seq 1 100); do
    [ -s "$T/status" ] && break
    sleep 0.1
  done
  [ -s "$T/status" ] || e2e_fail "$TERMINAL: the reader did not end"
  e2e_expect_eq "$TERMINAL: exit status" 0 "$(cat "$T/status")"
  e2e_expect_eq "$TERMINAL: standard error" "" "$(cat "$T/stderr")"
  e2e_expect_eq "$TERMINAL: terminal modes" "$(cat "$T/stty.before")" "$(cat "$T/stty.after")"
  sleep 0.3
  share="$(x11_blue_share "$T/after.png")"
  [ -n "${E2E_ARTIFACTS:-}" ] && cp "$T/after.png" "$E2E_ARTIFACTS/$TERMINAL-after.png"
  awk -v s="$share" 'BEGIN { exit !(s < 0.05) }' ||
    e2e_fail "$TERMINAL: the frame stayed on the screen after the end (blue share $share)"
  # The keypad is back in its normal mode: KP_Down is no longer sent as ESC O r.
  for i in $(seq 1 100); do
    [ -e "$T/ready" ] && break
    sleep 0.05
  done
  xdotool key KP_Down
  for i in $(seq 1 100); do
    [ -s "$T/key" ] && break
    sleep 0.1
  done
  local sent
  sent="$(cat "$T/key" 2>/dev/null)"
  [ -n "$sent" ] && [ "$sent" != "1b4f72" ] ||
    e2e_fail "$TERMINAL: after the end KP_Down sends \"$sent\" (the keypad is left in application mode)"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo "ok: $TERMINAL"
}

x11_start
font="DejaVu Sans Mono:pixelsize=12"
tried=0
if command -v urxvt >/dev/null; then
  CLASS=URxvt try_terminal urxvt urxvt -fn "xft:$font" -geometry 80x25
  tried=$((tried + 1))
fi
if command -v stterm >/dev/null; then
  CLASS=st try_terminal st stterm -f "$font" -g 80x25
  tried=$((tried + 1))
fi
if command -v pterm >/dev/null; then
  CLASS=pterm try_terminal pterm pterm -geometry 80x25
  tried=$((tried + 1))
fi
[ "$tried" -gt 0 ] || x11_skip "none of urxvt, stterm and pterm is installed"
e2e_pass
