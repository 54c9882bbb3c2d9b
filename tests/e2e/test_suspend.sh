#!/usr/bin/env bash
# Stopped from outside and going on. SIGTSTP gives the terminal back (the shell's modes, the
# normal screen) and stops; SIGCONT takes it again and draws the whole screen afresh, and the keys
# work. After SIGSTOP, which the reader cannot see, the shell's modes are on the terminal when it
# goes on: it sets its own again, so keys are keys (no echo of ^[OB) and the screen is whole.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

manual="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d of the text\r\n' "$i"; done >"$manual/MANUAL.TXT"

# A shell with job control, as far as the test needs one: the reader runs as a job in the
# terminal's foreground; when it stops, the shell takes the terminal and notes the stop; when the
# test asks (file "fg"), it gives the terminal back to the job and sends SIGCONT, as "fg" does.
job="$E2E_WORK/job"
mkdir -p "$job"
cat >"$E2E_WORK/job.py" <<'PY'
import os, signal, sys, time
reader, job = sys.argv[1], sys.argv[2]
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    # The stop signals as a job gets them from a shell, whatever this one inherited.
    for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
        signal.signal(sig, signal.SIG_DFL)
    os.execv(reader, [reader])
try:
    os.setpgid(pid, pid)
except OSError:
    pass
os.tcsetpgrp(0, pid)
with open(job + "/pid.tmp", "w") as f:
    f.write(str(pid))
os.rename(job + "/pid.tmp", job + "/pid")
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(0, os.getpgrp())
        with open(job + "/stopped", "w") as f:
            f.write(str(os.WSTOPSIG(status)))
        while not os.path.exists(job + "/fg"):
            time.sleep(0.02)
        os.remove(job + "/fg")
        os.remove(job + "/stopped")
        os.tcsetpgrp(0, pid)
        os.kill(-pid, signal.SIGCONT)
        continue
    os.tcsetpgrp(0, os.getpgrp())
    sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
PY
reader="$E2E_BIN"
E2E_BIN="$(e2e_launcher job.sh "exec python3 '$E2E_WORK/job.py' '$reader' '$job'")"

start_job() {
  rm -f "$job"/*
  e2e_start "$1"
  local i
  for i in $(seq 1 100); do
    [ -s "$job/pid" ] && break
    sleep 0.05
  done
  [ -s "$job/pid" ] || e2e_fail "the job did not start"
  E2E_PID="$(cat "$job/pid")"
}
wait_stopped() {
  local i
  for i in $(seq 1 100); do
    [ -e "$job/stopped" ] && return 0
    sleep 0.05
  done
  e2e_fail "the reader did not stop"
}
# "fg": the job goes on in the foreground.
bring_back() {
  touch "$job/fg"
  local i
  for i in $(seq 1 100); do
    [ -e "$job/stopped" ] || return 0
    sleep 0.05
  done
  e2e_fail "the job did not go on"
}
pane_tty() { tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{pane_tty}'; }
alternate_on() { tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{alternate_on}'; }

# The frame whole, and Down moving the window by a line.
expect_whole_and_working() {
  local what="$1"
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_wait_text "Line 1 of the text"
  e2e_expect_eq "$what: scribbles left" "" "$(e2e_screen | grep -F 'SCRIBBLE')"
  e2e_expect_eq "$what: top border" 1 "$(e2e_row 1 | grep -c '^╔═*.*═*╗$')"
  e2e_expect_eq "$what: bottom border" 1 "$(e2e_screen | grep -c '^╚═*.*═*╝')"
  e2e_keys Down
  e2e_wait_gone "Line 1 of the text"
  e2e_wait_text "Line 2 of the text"
  e2e_expect_eq "$what: keys echoed" "" "$(e2e_screen | grep -F '^[')"
}

for signal in ${SIGNALS:-TSTP TTIN TTOU}; do
  start_job "$manual"
  e2e_wait_text "Line 1 of the text"
  tty="$(pane_tty)"
  kill -s "$signal" "$E2E_PID"
  wait_stopped
  e2e_expect_eq "SIG$signal: the stop signal" "$(kill -l "$signal")" "$(cat "$job/stopped")"
  # Given back while stopped: the shell's modes and the normal screen.
  e2e_expect_eq "SIG$signal: modes while stopped" "$(cat "$E2E_RUN/stty.before")" "$(stty -g <"$tty")"
  e2e_expect_eq "SIG$signal: alternate screen while stopped" 0 "$(alternate_on)"
  printf 'SCRIBBLE SCRIBBLE\r\n' >"$tty"
  bring_back
  e2e_wait_text "[ MANUAL.TXT ]"
  e2e_expect_eq "SIG$signal: alternate screen again" 1 "$(alternate_on)"
  expect_whole_and_working "SIG$signal then SIGCONT"
  e2e_keys Escape
  e2e_wait_exit
  e2e_expect_eq "SIG$signal: exit status" 0 "$E2E_STATUS"
  # What was written on the normal screen meanwhile stays there.
  e2e_expect_tty_restored "SCRIBBLE SCRIBBLE"
  e2e_stop
done

# SIGSTOP: the shell puts its own modes back meanwhile and writes on the screen.
start_job "$manual"
e2e_wait_text "Line 1 of the text"
tty="$(pane_tty)"
kill -s STOP "$E2E_PID"
wait_stopped
stty "$(cat "$E2E_RUN/stty.before")" <"$tty"
printf '\033[5;10HSCRIBBLE SCRIBBLE' >"$tty"
e2e_wait_text "SCRIBBLE"
bring_back
expect_whole_and_working "SIGSTOP then SIGCONT"
e2e_expect_eq "SIGSTOP: modes taken again" 1 "$(stty -a <"$tty" | grep -c -- '-icanon')"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "SIGSTOP: exit status" 0 "$E2E_STATUS"
e2e_expect_tty_restored
e2e_stop

e2e_pass "SIGTSTP, SIGTTIN, SIGTTOU and SIGSTOP, each followed by SIGCONT"
