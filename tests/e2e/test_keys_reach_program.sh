#!/usr/bin/env bash
# Keys that a terminal would otherwise keep for itself (Ctrl+C, Ctrl+Z, Ctrl+\ as signals,
# Ctrl+S / Ctrl+Q as flow control), a lone Escape, and keys sent as escape sequences all reach
# the reader as key presses: each ends the wait of the file message with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

for key in C-c C-z 'C-\' C-s C-q Escape Enter BSpace F12 C-Left M-x; do
  dir="$(e2e_dir)"
  e2e_start "$dir"
  e2e_wait_text "PRESS ANY KEY TO END"
  e2e_keys "$key"
  e2e_wait_exit 5
  e2e_expect_eq "exit status after $key" 0 "$E2E_STATUS"
  e2e_expect_tty_restored
  tmux -L "$E2E_SOCKET" kill-server
done

e2e_pass
