# A private print spooler for the end-to-end tests of printing.
#
# cups_start starts a cupsd of its own in the foreground (own configuration, socket, spool, cache,
# state and log folders under a temporary directory) and points the clients at it through
# CUPS_SERVER. Its queues print through a small backend of the test's own, which appends each
# job's bytes to a file and keeps a copy of each job: cups_add_queue NAME [lpadmin options] makes
# one, cups_output NAME reads what reached it, cups_job_file NAME ID names one job's copy.
# The queue's mode file (cups_mode NAME MODE) changes what the backend does:
#   ok      prints (the default)
#   paper   reports that the paper ran out (STATE: +media-empty-error) and fails the job
#   report  prints, and reports that a tray is empty (STATE: +media-empty-report), as printers
#           with an empty second tray do
#   hold    waits until the file NAME.go appears, then does what it says (ok or paper)
#
# Every wait has a time limit; a spooler that cannot be started is a failure (cups_start returns
# non-zero and says why), never a reason to skip.

CUPS_DIR=""
CUPS_PID=""

# The spooler's administration tools (cupsd, lpadmin, cupsenable, cupsaccept...) are in /usr/sbin,
# which is not on an ordinary user's PATH on Debian: those directories go at the end of PATH.
cups_admin_path() {
  local dir
  for dir in /usr/sbin /sbin; do
    case ":$PATH:" in *":$dir:"*) ;; *) PATH="$PATH:$dir" ;; esac
  done
  export PATH
}
cups_admin_path

cups_log() { echo "cups_lib: $*" >&2; }

# Seconds to wait for the spooler to come up, for jobs to finish, and so on.
: "${CUPS_WAIT:=20}"

cups_start() {
  local cupsd program
  cupsd="$(command -v cupsd)"
  if [ ! -x "$cupsd" ]; then
    cups_log "cupsd not found"
    return 1
  fi
  # The socket path must stay short (sun_path holds 108 bytes).
  CUPS_DIR="$(mktemp -d /tmp/mcups.XXXXXX)" || return 1
  chmod 755 "$CUPS_DIR"
  mkdir -p "$CUPS_DIR"/{conf,bin,spool,cache,state,log,tmp,out}
  mkdir -p "$CUPS_DIR"/bin/{backend,filter,daemon,notifier,monitor,cgi-bin,driver}
  chmod 755 "$CUPS_DIR"/conf "$CUPS_DIR"/bin "$CUPS_DIR"/bin/*
  # The backend runs as user lp and appends to files here.
  chmod 1777 "$CUPS_DIR"/out "$CUPS_DIR"/tmp

  # The spooler's helper programs come from the system; the backend is ours.
  for program in /usr/lib/cups/daemon/* /usr/lib/cups/filter/* /usr/lib/cups/notifier/* \
    /usr/lib/cups/monitor/* /usr/lib/cups/cgi-bin/* /usr/lib/cups/driver/*; do
    [ -e "$program" ] || continue
    ln -s "$program" "$CUPS_DIR/bin/$(basename "$(dirname "$program")")/$(basename "$program")"
  done
  cat >"$CUPS_DIR/bin/backend/testbe" <<'BACKEND'
#!/bin/sh
# Test backend: testbe:/path/NAME appends every job to /path/NAME.out, keeps a copy of it as
# /path/NAME.job-ID and adds its ID to /path/NAME.jobs and its title to /path/NAME.titles;
# /path/NAME.mode changes that (see cups_lib.sh).
if [ $# -eq 0 ]; then
  echo 'direct testbe "Unknown" "Test backend"'
  exit 0
fi
target="${DEVICE_URI#testbe:}"
mode="$(cat "$target.mode" 2>/dev/null)"
if [ "$mode" = "hold" ]; then
  i=0
  while [ ! -e "$target.go" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
  mode="$(cat "$target.go" 2>/dev/null)"
fi
if [ "$mode" = "paper" ]; then
  echo "STATE: +media-empty-error" >&2
  echo "ERROR: out of paper" >&2
  cat >/dev/null
  exit 1
fi
if [ $# -ge 6 ]; then
  cat "$6" >"$target.job-$1" || exit 1
else
  cat >"$target.job-$1" || exit 1
fi
cat "$target.job-$1" >>"$target.out" || exit 1
echo "$1" >>"$target.jobs"
echo "$3" >>"$target.titles"
# The printer has paper again.
echo "STATE: -media-empty-error" >&2
if [ "$mode" = "report" ]; then
  echo "STATE: +media-empty-report" >&2
fi
exit 0
BACKEND
  chmod 755 "$CUPS_DIR/bin/backend/testbe"

  local user group
  user=lp
  group=lp
  if [ "$(id -u)" != 0 ]; then
    user="$(id -un)"
    group="$(id -gn)"
  fi
  cat >"$CUPS_DIR/conf/cups-files.conf" <<CONF
User $user
Group $group
SystemGroup root
ServerRoot $CUPS_DIR/conf
ServerBin $CUPS_DIR/bin
DataDir /usr/share/cups
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
RequestRoot $CUPS_DIR/spool
TempDir $CUPS_DIR/tmp
AccessLog $CUPS_DIR/log/access_log
ErrorLog $CUPS_DIR/log/error_log
PageLog $CUPS_DIR/log/page_log
FileDevice No
Sandboxing Relaxed
CONF
  cat >"$CUPS_DIR/conf/cupsd.conf" <<CONF
LogLevel debug
MaxLogSize 0
Listen $CUPS_DIR/sock
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
JobRetryInterval 1
MaxJobTime 60
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # The mime types and conversions that the spooler reads from its own folder.
  for program in /etc/cups/raw.types /etc/cups/raw.convs; do
    [ -e "$program" ] && cp "$program" "$CUPS_DIR/conf/"
  done

  export CUPS_SERVER="$CUPS_DIR/sock"
  unset LPDEST PRINTER
  # No lpoptions of the user may choose another default.
  export HOME="$CUPS_DIR/tmp"

  "$cupsd" -f -c "$CUPS_DIR/conf/cupsd.conf" -s "$CUPS_DIR/conf/cups-files.conf" \
    >"$CUPS_DIR/log/cupsd.out" 2>&1 &
  CUPS_PID=$!
  local deadline=$((SECONDS + CUPS_WAIT))
  while ! lpstat -r 2>/dev/null | grep -q "is running"; do
    if ! kill -0 "$CUPS_PID" 2>/dev/null; then
      cups_log "cupsd ended at start:"
      cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" >&2 2>/dev/null
      CUPS_PID=""
      return 1
    fi
    if ((SECONDS > deadline)); then
      cups_log "cupsd did not answer within $CUPS_WAIT s"
      return 1
    fi
    sleep 0.1
  done
}

cups_stop() {
  if [ -n "$CUPS_PID" ]; then
    kill -CONT "$CUPS_PID" 2>/dev/null
    kill "$CUPS_PID" 2>/dev/null
    local i
    for i in $(seq 50); do
      kill -0 "$CUPS_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$CUPS_PID" 2>/dev/null
    wait "$CUPS_PID" 2>/dev/null
    CUPS_PID=""
  fi
  if [ -n "$CUPS_DIR" ] && [ -z "${CUPS_KEEP:-}" ]; then
    rm -rf "$CUPS_DIR"
  fi
}

# Shows the spooler's log, for a failing test.
cups_show_log() {
  [ -n "$CUPS_DIR" ] || return 0
  echo "---- cupsd error_log (last lines)" >&2
  tail -n 60 "$CUPS_DIR/log/error_log" >&2 2>/dev/null
}

# cups_add_queue NAME [LPADMIN-OPTIONS...]: a queue on the test backend, enabled, accepting, and
# the default. Without options it is a raw queue; -P PPD makes a queue with that driver.
cups_add_queue() {
  local name="$1"
  shift
  lpadmin -p "$name" -v "testbe:$CUPS_DIR/out/$name" -E "$@" 2>&1 |
    grep -v -i "deprecated\|raw\|driver" >&2
  lpadmin -d "$name" || return 1
  cupsenable "$name" && cupsaccept "$name"
}

# cups_mode NAME MODE: ok, paper, report or hold (see above).
cups_mode() { echo "$2" >"$CUPS_DIR/out/$1.mode"; }

# cups_release NAME MODE: lets a held job of the queue go on, as MODE (ok or paper).
cups_release() { echo "$2" >"$CUPS_DIR/out/$1.go.tmp" && mv "$CUPS_DIR/out/$1.go.tmp" "$CUPS_DIR/out/$1.go"; }

# cups_job_file NAME ID: the copy of job ID as the queue's printer got it.
cups_job_file() { echo "$CUPS_DIR/out/$1.job-$2"; }

# cups_jobs NAME: the IDs of the jobs the queue has printed, one a line.
cups_jobs() { cat "$CUPS_DIR/out/$1.jobs" 2>/dev/null; }

# cups_titles NAME: the titles of the jobs the queue has printed, one a line.
cups_titles() { cat "$CUPS_DIR/out/$1.titles" 2>/dev/null; }

# cups_output NAME: every byte the queue has printed so far.
cups_output() { cat "$CUPS_DIR/out/$1.out" 2>/dev/null; }

cups_output_file() { echo "$CUPS_DIR/out/$1.out"; }

# cups_jobs_done: waits until no job is pending or printing.
cups_jobs_done() {
  local deadline=$((SECONDS + CUPS_WAIT))
  while [ -n "$(lpstat -o 2>/dev/null)" ]; do
    if ((SECONDS > deadline)); then
      cups_log "jobs still queued after $CUPS_WAIT s:"
      lpstat -o >&2
      return 1
    fi
    sleep 0.1
  done
}

# cups_wait_printer NAME TEXT: waits until lpstat -p NAME -l mentions TEXT.
cups_wait_printer() {
  local deadline=$((SECONDS + CUPS_WAIT))
  until lpstat -p "$1" -l 2>/dev/null | grep -q -- "$2"; do
    if ((SECONDS > deadline)); then
      cups_log "printer $1 never showed '$2':"
      lpstat -p "$1" -l >&2
      return 1
    fi
    sleep 0.1
  done
}
