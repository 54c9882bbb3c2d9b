#!/usr/bin/env bash
# The reader in a real xterm: Debian's xterm on a private Xvfb, keys typed through XTEST with
# xdotool, the screen read back from xterm's own print-immediate file and xterm's answers to
# DECRQSS. With xterm's default resources Alt+C clears the search field and Alt+R brings its
# text back (xterm would send Alt with a letter as the letter plus 128 unless told to send
# Escape first); Alt sends what it sent before once the reader has ended; and a steady
# underline cursor the user chose before the reader is a steady underline after it.
#
# Skipped (status 77, which CTest reports as skipped) where no X server can be started.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/x11_lib.sh"
e2e_init "${1:-}"
x11_require Xvfb xterm xdotool perl
W="$E2E_WORK"
x11_start

# Asks the terminal for its cursor's shape (DECRQSS) and prints the setting it answers ("4 q").
cat >"$W/shape.pl" <<'EOF'
open(my $tty, "+<", "/dev/tty") or die "no terminal: $!";
chomp(my $saved = `stty -g </dev/tty`);
system("stty raw -echo </dev/tty");
syswrite($tty, "\eP\$q q\e\\");
my ($reply, $ready) = ("", "");
vec($ready, fileno($tty), 1) = 1;
while (select(my $r = $ready, undef, undef, 3) > 0) {
  sysread($tty, my $bytes, 100) or last;
  $reply .= $bytes;
  last if $reply =~ /\e\\/;
}
system("stty $saved </dev/tty");
print $reply =~ /\eP1\$r(.*)\e\\/ ? "$1\n" : "no answer\n";
EOF

dir="$(e2e_dir)"
printf 'First line\r\nabc is here\r\nand abc again\r\n' >"$dir/MANUAL.TXT"
# What runs in the xterm: the user's steady underline (DECSCUSR 4), the reader, then a look at
# the cursor's shape and at what Alt+C sends once the reader has ended.
cat >"$W/inside.sh" <<EOF
printf '\\033[4 q'
perl '$W/shape.pl' >'$W/shape.before'
cd '$dir' && '$E2E_BIN' 2>'$W/stderr'
echo \$? >'$W/status.tmp'
perl '$W/shape.pl' >'$W/shape.after'
mv '$W/status.tmp' '$W/status'
perl '$(cd "$(dirname "$0")/../tools" && pwd)/key_sent.pl' '$W/ready' >'$W/key.tmp'
mv '$W/key.tmp' '$W/key'
exec sleep 100000
EOF

# xterm with its default resources (no resource files, a home of its own), but for the key that
# prints the screen to a file and a log of everything the programs in it write.
env -i PATH="$PATH" HOME="$W" DISPLAY="$DISPLAY" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  xterm -geometry 80x25 -l -lf "$W/xterm.log" \
  -xrm "XTerm*printFileImmediate: $W/screen" \
  -xrm 'XTerm*VT100.translations: #override Shift<Key>F12: print-immediate()' \
  -e sh "$W/inside.sh" 2>"$W/xterm.stderr" &
X11_PIDS+=($!)

window=""
for i in $(seq 1 100); do
  window="$(xdotool search --onlyvisible --class xterm 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || e2e_fail "no xterm window appeared: $(cat "$W/xterm.stderr")"
# Keys typed through XTEST go to the window that has the focus; there is no window manager.
xdotool windowfocus --sync "$window" || e2e_fail "could not focus the xterm"

# The screen as xterm prints it on Shift+F12.
xt_screen() {
  local i file
  rm -f "$W"/screen*
  xdotool key shift+F12
  for i in $(seq 1 40); do
    file="$(ls "$W"/screen* 2>/dev/null | head -1)"
    if [ -n "$file" ]; then
      sleep 0.1
      cat "$file"
      return
    fi
    sleep 0.05
  done
}
xt_wait_text() {
  local text="$1" i
  for i in $(seq 1 40); do
    if xt_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.2
  done
  echo "--- the xterm's screen:" >&2
  xt_screen | sed 's/^/| /' >&2
  e2e_fail "the xterm did not show \"$text\""
}
xt_field() { xt_screen | grep -o 'Enter Search Text: │[^│]*' | sed 's/.*│//; s/ *$//'; }

xt_wait_text "[ MANUAL.TXT ]"
e2e_expect_eq "the user's cursor shape before the reader" "4 q" "$(cat "$W/shape.before")"

# A first search gives the field a text to come back to.
xdotool key F3
xt_wait_text "Enter Search Text:"
xdotool type abc
xt_wait_text "│abc "
xdotool key Return
sleep 0.3
xdotool key F3
xt_wait_text "Enter Search Text: │ABC "
xdotool key alt+c
xt_wait_text "Enter Search Text: │    "
e2e_expect_eq "field after Alt+C" "" "$(xt_field)"
xdotool key alt+r
xt_wait_text "Enter Search Text: │ABC "
e2e_expect_eq "field after Alt+R" "ABC" "$(xt_field)"
xdotool key Escape
sleep 0.3
xdotool key Escape

for i in $(seq 1 100); do
  [ -s "$W/status" ] && break
  sleep 0.1
done
[ -s "$W/status" ] || e2e_fail "the reader did not end in the xterm"
e2e_expect_eq "exit status" 0 "$(cat "$W/status")"
e2e_expect_eq "standard error" "" "$(cat "$W/stderr")"
# The reader did change the shape (it shows the search field's cursor as a blinking underline),
# and the user's steady underline is what xterm has afterwards.
grep -qF $'\e[3 q' "$W/xterm.log" || e2e_fail "the reader never changed the cursor's shape"
e2e_expect_eq "the cursor shape after the reader" "4 q" "$(cat "$W/shape.after")"

# Alt+C after the end: xterm's own form again, "c" plus 128 in UTF-8 ("ã").
for i in $(seq 1 100); do
  [ -e "$W/ready" ] && break
  sleep 0.05
done
xdotool key alt+c
for i in $(seq 1 100); do
  [ -s "$W/key" ] && break
  sleep 0.1
done
e2e_expect_eq "what Alt+C sends after the reader" "c3a3" "$(cat "$W/key")"

e2e_pass
