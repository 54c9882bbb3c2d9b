#!/usr/bin/env bash
# GNU screen inside tmux, with its default "altscreen off" (the alternate screen ignored) and
# its own type screen.xterm-256color: the search field shows no trace of a cursor-style query
# (screen does not take it as one, so none is sent), and after Escape nothing of the manual stays
# on screen's window: the reader's last, cleared screen is shown before it leaves, and where it
# ends by a signal, the alternate screen is cleared before it is left.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v screen >/dev/null || { echo "SKIP: GNU screen is not installed"; exit 77; }

manual="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d of the text\r\n' "$i"; done >"$manual/MANUAL.TXT"
# A window whose program has ended stays (zombie), so that what the reader left can be read;
# screen itself ends with the test's terminal (no detaching).
printf 'startup_message off\nzombie kr\nautodetach off\nterm screen.xterm-256color\n' >"$E2E_WORK/screenrc"
mkdir -m 700 "$E2E_WORK/screens"
reader="$E2E_BIN"
# The reader's process id goes to the file reader.pid.
start_in_screen() {
  rm -f "$E2E_WORK/reader.pid"
  E2E_BIN="$(e2e_launcher in_screen.sh "SCREENDIR='$E2E_WORK/screens' exec screen \
    -c '$E2E_WORK/screenrc' sh -c 'echo \$\$ >\"$E2E_WORK/reader.pid\"; exec \"$reader\"'")"
  e2e_start "$manual"
  E2E_BIN="$reader"
}

start_in_screen
e2e_wait_text "[ MANUAL.TXT ]"
e2e_wait_text "Line 1 of the text"
e2e_keys F3
e2e_wait_text "Enter Search Text:"
e2e_text "abc"
e2e_wait_text "abc"
e2e_expect_eq "search field" "│abc" "$(e2e_screen | grep -o '│[^│]*│' | sed 's/ *│$//')"
e2e_expect_eq "query text on the screen" "" "$(e2e_screen | grep -F '$q')"
e2e_keys Escape
e2e_wait_gone "Enter Search Text:"
e2e_keys Escape
e2e_wait_text "Command terminated"
e2e_expect_eq "manual text left in screen's window" "" "$(e2e_screen | grep -F 'Line ')"
e2e_expect_eq "frame left in screen's window" "" "$(e2e_screen | grep -F 'MANUAL.TXT')"
e2e_stop

# Ended by a signal while the manual is shown.
start_in_screen
e2e_wait_text "Line 1 of the text"
[ -s "$E2E_WORK/reader.pid" ] || e2e_fail "no process id of the reader"
kill -s TERM "$(cat "$E2E_WORK/reader.pid")"
e2e_wait_text "Command terminated"
e2e_expect_eq "manual text left after SIGTERM" "" "$(e2e_screen | grep -F 'Line ')"
e2e_expect_eq "frame left after SIGTERM" "" "$(e2e_screen | grep -F 'MANUAL.TXT')"

e2e_pass
