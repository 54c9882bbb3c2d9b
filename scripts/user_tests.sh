#!/usr/bin/env bash
# Runs the tests whose outcome depends on who runs them, the way an ordinary user would meet
# them, after a build (scripts/build.sh with the tests):
#   - every unit and session test, as an unprivileged user, none of them skipped (the tests of
#     unreadable files skip themselves for root, who reads any file);
#   - the end-to-end tests of printing (test_print_*, test_spooler_port) and of hostile files, as
#     that user, with the PATH an ordinary user has on Debian, which lacks /usr/sbin and /sbin
#     where the spooler's administration tools are;
#   - when run as root, the printing tests once more as root, with the directories ending in
#     /sbin taken out of PATH.
# As root the user is nobody (setpriv, with a login's fresh environment), and the test scripts
# and programs are copied into a temporary directory that nobody can read, wherever the checkout
# is; as any other user the tests run as that user.
#
#   scripts/user_tests.sh [BUILD-DIR]     (default build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
build="$(cd "$build" && pwd)"

unit_tests=("$build"/tests/*_tests)
[ -x "${unit_tests[0]}" ] || {
  echo "user_tests.sh: no unit tests in $build/tests (build with -DMANUAL_TESTS=ON)" >&2
  exit 1
}
if [ ! -x "$build/manual" ] || [ ! -x "$build/spool_probe" ]; then
  echo "user_tests.sh: $build lacks the reader or spool_probe" >&2
  exit 1
fi
e2e_tests=(test_print_cups test_print_failures test_print_freeze test_print_sheets
  test_spooler_port test_hostile_files)
print_tests=()
for t in "${e2e_tests[@]}"; do
  [ "$t" = test_hostile_files ] || print_tests+=("$t")
done

# The user's PATH without the directories of administration tools.
plain_path="$(tr ':' '\n' <<<"$PATH" | grep -v '/sbin/*$' | paste -sd: -)"

stage="$(mktemp -d "${TMPDIR:-/tmp}/manual-user-tests.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/tests" "$stage/build/tests"
cp -r "$root/tests/e2e" "$stage/tests/"
cp "$build/manual" "$build/spool_probe" "$stage/build/"
cp "${unit_tests[@]}" "$stage/build/tests/"
chmod -R a+rX "$stage"
chmod 755 "$stage"

# The runner, as it runs for the unprivileged user: one line for each test, its output when it
# fails, and status 1 if any failed.
cat >"$stage/run.sh" <<'RUNNER'
stage="$(cd "$(dirname "$0")" && pwd)"
failed=0
report() { # NAME STATUS LOG
  if [ "$2" = 0 ]; then
    echo "  ok    $1 ($(tail -n 1 "$3"))"
  else
    echo "  FAIL  $1 (status $2):"
    sed 's/^/        /' "$3"
    failed=1
  fi
}
echo "as $(id -un) (uid $(id -u)), PATH=$PATH"
for program in "$stage"/build/tests/*_tests; do
  log="$(mktemp)"
  "$program" --gtest_brief=1 >"$log" 2>&1
  status=$?
  # A test that skips itself did not run: for this user, none should.
  if [ "$status" = 0 ] && grep -q '^\[  SKIPPED \]' "$log"; then status=skipped; fi
  report "$(basename "$program")" "$status" "$log"
  rm -f "$log"
done
for t in "$@"; do
  log="$(mktemp)"
  timeout 300 bash "$stage/tests/e2e/$t.sh" "$stage/build/manual" >"$log" 2>&1
  report "$t" $? "$log"
  rm -f "$log"
done
exit $failed
RUNNER
chmod 755 "$stage/run.sh"

status=0
cd "$stage"
if [ "$(id -u)" = 0 ]; then
  echo "== as an unprivileged user"
  setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    bash "$stage/run.sh" "${e2e_tests[@]}" || status=1
  echo "== the printing tests as root, without /sbin directories on PATH"
  for t in "${print_tests[@]}"; do
    if env PATH="$plain_path" timeout 300 bash "$stage/tests/e2e/$t.sh" "$stage/build/manual" \
      >"$stage/$t.log" 2>&1; then
      echo "  ok    $t ($(tail -n 1 "$stage/$t.log"))"
    else
      echo "  FAIL  $t:"
      sed 's/^/        /' "$stage/$t.log"
      status=1
    fi
  done
else
  echo "== as this user, without /sbin directories on PATH"
  env PATH="$plain_path" bash "$stage/run.sh" "${e2e_tests[@]}" || status=1
fi
exit $status
