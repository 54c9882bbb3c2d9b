#!/usr/bin/env bash
# A hang-up in the first milliseconds, while the reader takes the terminal over: its handlers are
# in place before the first change to the terminal, so every run leaves the terminal's modes and
# screen as they were, and the reader dies of SIGHUP. 60 runs, the signal 2 to 20 ms after the
# reader was started.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

manual="$(e2e_dir)"
for i in $(seq 1 60); do printf 'Line %d of the text\r\n' "$i"; done >"$manual/MANUAL.TXT"

# Starts the reader in the foreground, sends it SIGHUP after the given microseconds and ends as
# it ended.
cat >"$E2E_WORK/hangup.py" <<'PY'
import os, signal, sys, time
reader, delay = sys.argv[1], int(sys.argv[2])
pid = os.fork()
if pid == 0:
    os.execv(reader, [reader])
time.sleep(delay / 1e6)
os.kill(pid, signal.SIGHUP)
_, status = os.waitpid(pid, 0)
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
PY
reader="$E2E_BIN"
alternate_on() { tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_PANE" '#{alternate_on}'; }

for run in $(seq 0 59); do
  delay=$((2000 + run * 18000 / 59))
  E2E_BIN="$(e2e_launcher hangup.sh "exec python3 '$E2E_WORK/hangup.py' '$reader' $delay")"
  # A server of its own for each run: a new one under the name of one just ended may not start.
  E2E_SOCKET="manual-e2e-$$-$run-$RANDOM"
  e2e_start "$manual"
  E2E_BIN="$reader"
  e2e_wait_exit
  e2e_expect_eq "exit status, SIGHUP after $delay us" 129 "$E2E_STATUS"
  e2e_expect_eq "alternate screen after $delay us" 0 "$(alternate_on)"
  e2e_expect_tty_restored
  e2e_stop
done

e2e_pass "60 runs, SIGHUP 2-20 ms after the start"
