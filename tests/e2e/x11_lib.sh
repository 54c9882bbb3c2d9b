# Helpers for the end-to-end tests in real terminal programs on a private X server (Xvfb), typed
# into through XTEST with xdotool. Source after lib.sh and e2e_init.
#
#   x11_require TOOL...        skip the test (status 77) when a tool is missing
#   x11_start                  start a private Xvfb; skip when none can be started
#   x11_wait_window CLASS      wait for a window of that class; sets X11_WINDOW
#   x11_blue_share FILE.png    the share of the window's pixels that are a strong blue (0-1,
#                              three decimals); writes the window's picture to FILE.png
# The X server goes when the script exits.

x11_skip() {
  echo "SKIP: $(basename "$0"): $*"
  exit 77
}

x11_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || x11_skip "$tool is not installed (scripts/test.sh installs it)"
  done
}

X11_PIDS=()
x11_cleanup() {
  local pid
  for pid in "${X11_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  e2e_cleanup
}

x11_start() {
  trap x11_cleanup EXIT
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$E2E_WORK/display" \
    2>"$E2E_WORK/xvfb.log" &
  X11_PIDS+=($!)
  local i
  for i in $(seq 1 100); do
    [ -s "$E2E_WORK/display" ] && break
    kill -0 "${X11_PIDS[0]}" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$E2E_WORK/display" ] || x11_skip "no X server could be started: $(tail -1 "$E2E_WORK/xvfb.log")"
  export DISPLAY=":$(head -1 "$E2E_WORK/display")"
}

x11_wait_window() {
  local class="$1" i
  X11_WINDOW=""
  for i in $(seq 1 100); do
    X11_WINDOW="$(xdotool search --onlyvisible --class "$class" 2>/dev/null | tail -1)"
    [ -n "$X11_WINDOW" ] && break
    sleep 0.1
  done
  [ -n "$X11_WINDOW" ] || e2e_fail "no $class window appeared"
  # Keys typed through XTEST go to the window that has the focus; there is no window manager.
  xdotool windowfocus --sync "$X11_WINDOW" || e2e_fail "could not focus the $class window"
}

# The whole screen is taken (a window's own picture may use another visual), then cut to the
# window's place.
x11_blue_share() {
  local png="$1" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$X11_WINDOW")"
  xwd -root -silent | perl "$(dirname "${BASH_SOURCE[0]}")/../tools/xwd_share.pl" \
    "$X" "$Y" "$WIDTH" "$HEIGHT" "$png"
}
