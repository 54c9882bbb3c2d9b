#!/usr/bin/env bash
# Signals whose default ends the process, sent from outside while the reader waits (SIGTERM,
# SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, a real-time signal): it gives the
# terminal back as it found it (modes, normal screen) and dies of that signal, as the exit status
# shows. A fault (SIGSEGV, SIGABRT) gives it back from its handler the same way.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# The wrapper's shell reports how the reader ended, as shells do.
for case in TERM:Terminated HUP:Hangup INT: QUIT:Quit PIPE: USR1:"User defined signal 1" \
  USR2:"User defined signal 2" ALRM:"Alarm clock" RTMIN+3:"Real-time signal 3" \
  SEGV:"Segmentation fault" ABRT:Aborted; do
  signal="${case%%:*}"
  report="${case#*:}"
  dir="$(e2e_dir)"
  e2e_start "$dir"
  e2e_wait_text "PRESS ANY KEY TO END"
  kill -s "$signal" "$E2E_PID" || e2e_fail "could not send SIG$signal"
  e2e_wait_exit
  number="$(kill -l "$signal")"
  e2e_expect_eq "exit status after SIG$signal" "$((128 + number))" "$E2E_STATUS"
  e2e_expect_tty_restored "$report"
  e2e_wait_gone "PRESS ANY KEY TO END"
  tmux -L "$E2E_SOCKET" kill-server
done

e2e_pass "SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN+3, SIGSEGV, SIGABRT"
