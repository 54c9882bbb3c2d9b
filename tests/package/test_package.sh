#!/usr/bin/env bash
# The reader as it is installed and packaged. Builds it as scripts/package.sh does (in a
# temporary directory), then:
#   - cmake --install with DESTDIR puts exactly the program, the manual page and the
#     documentation under the prefix, and the installed reader shows the installed sample manual
#     in tmux and ends on Escape with status 0;
#   - the manual page renders without a warning (man, groff, mandoc) where man looks for it;
#   - the Debian package has its fields, a Depends that covers every shared library the program
#     needs, the recommended spooler library and terminal descriptions, exactly the files above
#     (owned by root, manual page and changelog compressed), md5sums that match, a
#     machine-readable copyright file that puts it under the MIT (Expat) licence of LICENSE, and
#     no lintian error or warning.
# Needs dpkg-dev, lintian, man-db, groff-base, mandoc, file and tmux (scripts/setup.sh installs
# them); skip it with ctest -LE package where they are missing.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../e2e/lib.sh"
root="$(cd "$here/../.." && pwd)"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian man groff mandoc \
  file tmux readelf ldd gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

version="$(sed -n 's/^project(manual VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
arch="$(dpkg --print-architecture)"

work="$(mktemp -d "${TMPDIR:-/tmp}/manual-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# --- the build, as for the package
deb="$(bash "$root/scripts/package.sh" --no-setup --build-dir "$work/build" 2>"$work/build.log")" ||
  { cat "$work/build.log" >&2; fail "scripts/package.sh failed"; }
[ "$deb" = "$work/build/package/manual_${version}_${arch}.deb" ] || fail "package path: $deb"

# --- cmake --install into DESTDIR
dest="$work/dest"
DESTDIR="$dest" cmake --install "$work/build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
installed_files() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}
expected_files="$(printf '%s\n' usr/bin/manual usr/share/doc/manual/MANUAL.TXT \
  usr/share/doc/manual/ORDERFRM.TXT usr/share/doc/manual/README.md \
  usr/share/doc/manual/changelog usr/share/doc/manual/copyright usr/share/man/man1/manual.1)"
e2e_expect_eq "files installed under DESTDIR" "$expected_files" "$(installed_files "$dest")"
[ -x "$dest/usr/bin/manual" ] || fail "the installed reader is not executable"
for doc in README.md sample/MANUAL.TXT sample/ORDERFRM.TXT doc/changelog doc/copyright; do
  cmp -s "$root/$doc" "$dest/usr/share/doc/manual/$(basename "$doc")" ||
    fail "installed $(basename "$doc") differs from $doc"
done
e2e_expect_eq "installed reader's --version" "manual $version" \
  "$("$dest/usr/bin/manual" --version </dev/null)"

# --- the installed reader in tmux, on the installed sample manual
e2e_init "$dest/usr/bin/manual"
trap 'e2e_cleanup; rm -rf "$work"' EXIT
e2e_start "$dest/usr/share/doc/manual"
e2e_wait_text "[ MANUAL.TXT ]"
first_line="$(head -n 1 "$root/sample/MANUAL.TXT" | tr -d '\r')"
e2e_expect_eq "first line of the sample on the screen" "$(printf '║%-78.78s↑' "$first_line")" \
  "$(e2e_row 2)"
e2e_keys Escape
e2e_wait_exit
e2e_expect_eq "exit status of the installed reader" 0 "$E2E_STATUS"
e2e_expect_eq "standard error of the installed reader" "" "$(e2e_stderr)"
e2e_expect_tty_restored
e2e_stop

# --- the manual page
page="$dest/usr/share/man/man1/manual.1"
e2e_expect_eq "man finds the page under the prefix" "$page" \
  "$(MANPATH="$dest/usr/share/man" man -w manual)"
for locale in C C.UTF-8; do
  LC_ALL=$locale MANWIDTH=80 man --warnings=w -l "$page" >"$work/page.$locale" 2>"$work/man.err" ||
    fail "man -l failed in $locale"
  e2e_expect_eq "warnings of man -l in $locale" "" "$(cat "$work/man.err")"
done
e2e_expect_eq "warnings of groff -man -ww" "" "$(groff -man -ww -z "$page" 2>&1)"
e2e_expect_eq "mandoc -T lint" "" "$(mandoc -T lint -W style "$page" 2>&1)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS SEARCH PRINTING ENVIRONMENT FILES \
  "EXIT STATUS" LIMITS NOTES COPYRIGHT "SEE ALSO"; do
  grep -qx "$section" "$work/page.C" || fail "the manual page has no section $section"
done
sed -n '/^COPYRIGHT$/,/^SEE ALSO$/p' "$work/page.C" | tr -s ' \n' ' ' | grep -q 'MIT licence (Expat)' ||
  fail "the manual page's COPYRIGHT section does not name the MIT licence"
grep -q "^manual $version  *[0-9-]*  *MANUAL(1)$" "$work/page.C" ||
  fail "the manual page's footer does not name version $version"

# --- the Debian package
field() {
  dpkg-deb --field "$deb" "$1"
}
e2e_expect_eq "Package" manual "$(field Package)"
e2e_expect_eq "Version" "$version" "$(field Version)"
e2e_expect_eq "Architecture" "$arch" "$(field Architecture)"
e2e_expect_eq "Section" text "$(field Section)"
e2e_expect_eq "Priority" optional "$(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "Maintainer is not a name with an address: $(field Maintainer)"
e2e_expect_eq "Description's first line" "full-screen reader for a product's manual" \
  "$(field Description | head -n 1)"
dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info failed"

# The names of the packages in a relation field, without versions and alternatives.
names() {
  field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/:.*//; s/ //g' | grep -v '^$' | sort -u
}
x="$work/x"
dpkg-deb -x "$deb" "$x" || fail "dpkg-deb -x failed"
# Every shared library the packaged reader needs belongs to a package it depends on.
depends="$(names Depends)"
readelf -d "$x/usr/bin/manual" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/needed"
[ -s "$work/needed" ] || fail "the packaged reader needs no shared library at all?"
while read -r soname; do
  path="$(ldd "$x/usr/bin/manual" | awk -v n="$soname" '$1 == n { print $3 }')"
  [ -n "$path" ] || fail "ldd does not find $soname"
  owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)" ||
    fail "no package holds $path"
  owner="${owner%%:*}"
  grep -qx "$owner" <<<"$depends" || fail "$soname comes from $owner, which Depends lacks: $depends"
done <"$work/needed"
# Packed relocations (DT_RELR) load only with the C library's loader of 2.36 or later.
if readelf -d "$x/usr/bin/manual" | grep -q '(RELR)'; then
  field Depends | tr ',' '\n' | grep -Eq '^ *libc6 \(>= 2\.(3[6-9]|[4-9][0-9])' ||
    fail "the reader has packed relocations but Depends does not ask for libc6 (>= 2.36): $(field Depends)"
fi
recommends="$(names Recommends)"
grep -qx ncurses-term <<<"$recommends" || fail "Recommends lacks ncurses-term: $recommends"
if grep -q 'libcups\.so\.2' "$x/usr/bin/manual"; then
  grep -qx libcups2 <<<"$recommends" || fail "Recommends lacks libcups2: $recommends"
fi

# The files: exactly those installed above, the manual page and the changelog compressed, all
# owned by root, directories and the program executable, the rest not.
dpkg-deb --contents "$deb" >"$work/contents" || fail "dpkg-deb --contents failed"
packaged="$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | sort)"
e2e_expect_eq "files in the package" \
  "$(sed 's|^usr/share/man/man1/manual.1$|&.gz|; s|^usr/share/doc/manual/changelog$|&.gz|' \
    <<<"$expected_files" | sort)" "$packaged"
e2e_expect_eq "owners in the package" "root/root" "$(awk '{ print $2 }' "$work/contents" | sort -u)"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print "directory " $6 " is " $1 }
     $1 !~ /^d/ && $6 == "./usr/bin/manual" && $1 != "-rwxr-xr-x" { print $6 " is " $1 }
     $1 !~ /^d/ && $6 != "./usr/bin/manual" && $1 != "-rw-r--r--" { print $6 " is " $1 }' \
  "$work/contents" >"$work/modes"
e2e_expect_eq "modes in the package" "" "$(cat "$work/modes")"
file "$x/usr/bin/manual" | grep -q ', stripped' || fail "the packaged reader is not stripped"
e2e_expect_eq "packaged reader's --version" "manual $version" "$("$x/usr/bin/manual" --version)"
gzip -dc "$x/usr/share/man/man1/manual.1.gz" | cmp -s - "$page" ||
  fail "the packaged manual page differs from the installed one"
gzip -dc "$x/usr/share/doc/manual/changelog.gz" >"$work/changelog"
e2e_expect_eq "version of the changelog's latest entry" "$version" \
  "$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums >"$work/md5sums" || fail "no md5sums"
(cd "$x" && md5sum --quiet -c "$work/md5sums") || fail "md5sums do not match the packaged files"
e2e_expect_eq "files named in md5sums" "$packaged" "$(awk '{ print $2 }' "$work/md5sums" | sort)"

# The copyright file, as Debian installs it, is machine-readable (DEP-5): every file is under
# the MIT (Expat) licence, whose text is that of LICENSE.
# dep5 FILE FIRST FIELD: the value of FIELD in the first paragraph of FILE whose first line is
# FIRST ("Files: *"; empty for the file's first paragraph), continuation lines unindented and
# their lone "." as empty lines.
dep5() {
  perl -e '
    my ($file, $selector, $want) = @ARGV;
    local $/ = "";
    open my $in, "<", $file or exit 2;
    for my $para (<$in>) {
      $para =~ s/^\n+//;
      next if $selector ne "" && (split /\n/, $para)[0] ne $selector;
      my %field;
      my $name;
      for (split /\n/, $para) {
        if (/^([A-Za-z-]+):[ \t]*(.*)$/) { $name = lc $1; $field{$name} = $2; }
        elsif (/^[ \t]\.$/ && defined $name) { $field{$name} .= "\n"; }
        elsif (/^[ \t](.*)$/ && defined $name) { $field{$name} .= "\n$1"; }
      }
      print $field{lc $want}, "\n" if exists $field{lc $want};
      exit 0;
    }
    exit 1;' "$@"
}
copyright="$x/usr/share/doc/manual/copyright"
e2e_expect_eq "Format of the copyright file" \
  "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$(dep5 "$copyright" "" Format)"
e2e_expect_eq "Upstream-Name in the copyright file" manual "$(dep5 "$copyright" "" Upstream-Name)"
e2e_expect_eq "Copyright of Files: *" "2026 the manual authors" \
  "$(dep5 "$copyright" "Files: *" Copyright)"
e2e_expect_eq "License of Files: *" Expat "$(dep5 "$copyright" "Files: *" License)"
e2e_expect_eq "Copyright line of LICENSE" "Copyright (c) 2026 the manual authors" \
  "$(sed -n 3p "$root/LICENSE")"
# The stand-alone License paragraph: its first line is the name alone, the rest is the text of
# LICENSE after its title and copyright line.
e2e_expect_eq "text of the Expat licence in the copyright file" "$(tail -n +5 "$root/LICENSE")" \
  "$(dep5 "$copyright" "License: Expat" License | tail -n +2)"

# lintian: errors and warnings fail the test; every tag it reports is shown.
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1
status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$status" = 0 ] || fail "lintian found errors or warnings (above)"

echo "PASS: $(basename "$0") ($(basename "$deb"): $(field Depends))"
