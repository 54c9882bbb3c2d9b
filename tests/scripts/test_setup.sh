#!/usr/bin/env bash
# scripts/setup.sh against stand-ins for dpkg-query, apt-get, id and sudo, so that every way in
# can be tried without installing anything: as root, as a user with sudo, as a user with neither,
# with nothing missing, with a package that left only its configuration files, with a failing
# apt-get update, and on a system without apt-get. The stand-ins log each call; the log and the
# exit status are compared with what each case expects.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
setup="$here/../../scripts/setup.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/manual-setup-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# make_bin DIR UID SUDO MISSING CONFIG_FILES UPDATE_STATUS APT: a directory of stand-ins.
#   UID           what id -u says
#   SUDO          yes: a sudo that, as the real one does, clears the environment
#   MISSING       packages dpkg-query knows nothing of; CONFIG_FILES those removed but for their
#                 configuration files
#   UPDATE_STATUS the exit status of apt-get update
#   APT           no: there is no apt-get at all
make_bin() {
  local dir="$1" uid="$2" sudo="$3" missing="$4" config="$5" update="$6" apt="$7"
  mkdir -p "$dir"
  ln -s "$(command -v env)" "$dir/env"
  ln -s "$(command -v sed)" "$dir/sed"
  cat >"$dir/id" <<STUB
#!/bin/sh
[ "\$1" = -u ] && echo $uid
STUB
  cat >"$dir/dpkg-query" <<STUB
#!/bin/sh
for p in \$@; do :; done
case " $missing " in *" \$p "*) echo "dpkg-query: no packages found matching \$p" >&2; exit 1 ;; esac
case " $config " in *" \$p "*) printf config-files; exit 0 ;; esac
printf installed
STUB
  if [ "$apt" = yes ]; then
    cat >"$dir/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$* [DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}]" >>"$dir/log"
[ "\$1" = update ] && exit $update
exit 0
STUB
  fi
  if [ "$sudo" = yes ]; then
    cat >"$dir/sudo" <<STUB
#!/bin/sh
echo "sudo" >>"$dir/log"
exec env -i PATH="\$PATH" "\$@"
STUB
  fi
  chmod 755 "$dir"/*
  : >"$dir/log"
}

nf="[DEBIAN_FRONTEND=noninteractive]"
# name | uid | sudo | missing | config-files | update status | apt-get | argument
#   | expected status | expected log, lines separated by ";"
cases="
root, nothing missing|0|no|||0|yes|test|0|
root, run set: only what the reader needs|0|no|cmake tmux||0|yes|run|0|apt-get update $nf;apt-get install -y --no-install-recommends cmake $nf
root, test set: the rest as well|0|no|cmake tmux||0|yes|test|0|apt-get update $nf;apt-get install -y --no-install-recommends cmake tmux $nf
root, no argument is the test set|0|no|lintian||0|yes||0|apt-get update $nf;apt-get install -y --no-install-recommends lintian $nf
root, only configuration files left|0|no||ninja-build|0|yes|run|0|apt-get update $nf;apt-get install -y --no-install-recommends ninja-build $nf
root, apt-get update fails|0|no|cmake||100|yes|run|100|apt-get update $nf
user with sudo|1000|yes|cmake screen||0|yes|test|0|sudo;apt-get update $nf;sudo;apt-get install -y --no-install-recommends cmake screen $nf
user without sudo, something missing|1000|no|cmake||0|yes|run|1|
user without sudo, nothing missing|1000|no|||0|yes|test|0|
no apt-get|0|no|cmake||0|no|run|1|
"
while IFS='|' read -r name uid sudo missing config update apt arg status log; do
  [ -n "$name" ] || continue
  bin="$work/${name//[^a-z]/_}"
  make_bin "$bin" "$uid" "$sudo" "$missing" "$config" "$update" "$apt"
  PATH="$bin" "$BASH" "$setup" ${arg:+"$arg"} >"$bin/out" 2>"$bin/err"
  got=$?
  [ "$got" = "$status" ] || fail "$name: exit status $got, expected $status ($(cat "$bin/err"))"
  [ "$(cat "$bin/log")" = "$(tr ';' '\n' <<<"$log")" ] ||
    fail "$name: calls were [$(cat "$bin/log")], expected [$log]"
  if [ "$status" = 1 ]; then
    # One sentence on one line, naming what to do.
    [ "$(wc -l <"$bin/err")" = 1 ] || fail "$name: not one line: $(cat "$bin/err")"
    grep -q '^setup.sh: .*\.$' "$bin/err" || fail "$name: not a sentence: $(cat "$bin/err")"
  fi
done <<<"$cases"

err="$work/user_without_sudo__something_missing/err"
grep -q "the missing Debian packages (cmake) takes root, .* run it as root, or have root run 'apt-get install cmake' first\.$" "$err" ||
  fail "the sentence without root or sudo: $(cat "$err")"
grep -q "install by hand what scripts/setup.sh --list run names" "$work/no_apt_get/err" ||
  fail "the sentence without apt-get: $(cat "$work/no_apt_get/err")"

# --list: the run set is part of the test set, and holds neither test tools nor terminals.
run_set="$("$BASH" "$setup" --list run)"
test_set="$("$BASH" "$setup" --list test)"
[ -z "$(comm -23 <(sort <<<"$run_set") <(sort <<<"$test_set"))" ] ||
  fail "the run set has packages the test set lacks"
for p in build-essential cmake ninja-build pkg-config libncurses-dev libcups2-dev ncurses-term; do
  grep -qx "$p" <<<"$run_set" || fail "the run set lacks $p"
done
for p in libgtest-dev clang tmux cups xvfb xterm lintian screen rxvt-unicode stterm pterm; do
  grep -qx "$p" <<<"$run_set" && fail "the run set has the test tool $p"
  grep -qx "$p" <<<"$test_set" || fail "the test set lacks $p"
done
"$BASH" "$setup" --list bogus >/dev/null 2>&1 && fail "an unknown argument was accepted"

[ "$failures" = 0 ] || exit 1
echo "PASS: $(basename "$0")"
