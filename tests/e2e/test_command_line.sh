#!/usr/bin/env bash
# --help and --version answer on standard output and end with status 0 without a terminal and
# without touching one; the first of them counts, "--" ends the search for them, and every other
# argument is ignored, so the reader then starts as always. The version is the one project() in
# CMakeLists.txt gives.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

version="$(sed -n 's/^project(manual VERSION \([0-9][0-9.]*\) .*/\1/p' \
  "$(dirname "$0")/../../CMakeLists.txt")"
[ -n "$version" ] || e2e_fail "no version in the project() line of CMakeLists.txt"
version_line="manual $version"
not_a_terminal="manual: standard input is not a terminal"

# Runs the reader with standard input from /dev/null: status, standard output, standard error.
run() {
  local status=0
  (cd "$E2E_WORK" && "$E2E_BIN" "$@" </dev/null >"$E2E_WORK/out" 2>"$E2E_WORK/err") || status=$?
  RUN_STATUS=$status
  RUN_OUT="$(cat "$E2E_WORK/out")"
  RUN_ERR="$(cat "$E2E_WORK/err")"
}

# Arguments (separated by spaces), then what they must give: version, help, or start (the
# reader starts, and without a terminal refuses with status 1).
while read -r args answer; do
  read -r -a argv <<<"$args"
  run "${argv[@]}"
  case "$answer" in
    version)
      e2e_expect_eq "output of: manual $args" "$version_line" "$RUN_OUT"
      e2e_expect_eq "status of: manual $args" 0 "$RUN_STATUS"
      e2e_expect_eq "standard error of: manual $args" "" "$RUN_ERR"
      ;;
    help)
      e2e_expect_eq "first line of: manual $args" "Usage: manual [--help | --version]" \
        "$(head -n 1 <<<"$RUN_OUT")"
      for word in MANUAL.TXT ORDERFRM.TXT F3 Escape --version "manual(1)"; do
        grep -qF -- "$word" <<<"$RUN_OUT" || e2e_fail "manual $args does not mention $word"
      done
      long="$(awk 'length > 79' <<<"$RUN_OUT")"
      e2e_expect_eq "lines of the help wider than 79 columns" "" "$long"
      e2e_expect_eq "status of: manual $args" 0 "$RUN_STATUS"
      e2e_expect_eq "standard error of: manual $args" "" "$RUN_ERR"
      ;;
    start)
      e2e_expect_eq "status of: manual $args" 1 "$RUN_STATUS"
      e2e_expect_eq "standard error of: manual $args" "$not_a_terminal" "$RUN_ERR"
      e2e_expect_eq "output of: manual $args" "" "$RUN_OUT"
      ;;
  esac
done <<'EOF'
--version                     version
--help                        help
--help --version              help
--version --help              version
MANUAL.TXT -x --version       version
--frobnicate                  start
-h                            start
--versions                    start
-- --version                  start
EOF

# Standard output that cannot be written: status 1 and the reason.
status=0
"$E2E_BIN" --version </dev/null >/dev/full 2>"$E2E_WORK/err" || status=$?
e2e_expect_eq "status when the version cannot be written" 1 "$status"
e2e_expect_eq "standard error when the version cannot be written" \
  "manual: cannot write to standard output: No space left on device" "$(cat "$E2E_WORK/err")"

# On a terminal: the bytes the reader sends it are the version line and nothing else (no mode
# set up, no screen switched), and the terminal's modes stay as they were. The reader waits for
# a go file, so that the recording of the pane's output has begun before it runs.
real_bin="$E2E_BIN"
E2E_BIN="$E2E_WORK/manual-version"
cat >"$E2E_BIN" <<EOF
#!/bin/sh
while [ ! -e '$E2E_WORK/go' ]; do sleep 0.05; done
exec '$real_bin' --version
EOF
chmod +x "$E2E_BIN"
e2e_start "$(e2e_dir)"
e2e_output_start "$E2E_WORK/terminal-output"
touch "$E2E_WORK/go"
e2e_wait_exit
e2e_wait_text "$version_line"
expected="$(printf '%s\r\n' "$version_line" | od -An -c)"
for i in $(seq 1 100); do
  [ "$(wc -c <"$E2E_WORK/terminal-output")" -ge "$((${#version_line} + 2))" ] && break
  sleep 0.05
done
e2e_output_stop
e2e_expect_eq "status on a terminal" 0 "$E2E_STATUS"
e2e_expect_eq "bytes sent to the terminal" "$expected" "$(od -An -c <"$E2E_WORK/terminal-output")"
e2e_expect_eq "standard error on a terminal" "" "$(e2e_stderr)"
e2e_expect_tty_restored "$version_line"

e2e_pass
