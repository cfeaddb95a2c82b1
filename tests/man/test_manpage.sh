# The manual page: `cmake --install` puts the program and talvero.1 under the prefix, and man
# formats the page without a single warning (groff's warnings go to standard error). The page
# lists the keys of the key table.
#
# Without man on the machine the test is skipped (status 77) with a note, unless
# TALVERO_REQUIRE_MAN=1 (CI, which installs man-db and groff-base) says it must run.
#
#   bash test_manpage.sh BUILD_DIR
set -u
build=$(readlink -f "${1:?usage: $0 BUILD_DIR}")

if ! command -v man >/dev/null || ! command -v groff >/dev/null; then
  if [ "${TALVERO_REQUIRE_MAN:-0}" = 1 ]; then
    echo "FAIL: man or groff is missing: install Debian's packages man-db and groff-base"
    exit 1
  fi
  echo "SKIP: man or groff is missing here (Debian's packages man-db and groff-base)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/talvero-man.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$tmp/install.log")"
[ -x "$tmp/prefix/bin/talvero" ] || fail "no bin/talvero under the prefix"
page="$tmp/prefix/share/man/man1/talvero.1"
[ -s "$page" ] || fail "no share/man/man1/talvero.1 under the prefix"
echo "PASS: cmake --install puts bin/talvero and share/man/man1/talvero.1 under the prefix"

MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" >"$tmp/page.txt" 2>"$tmp/warnings.txt" ||
  fail "man could not format the page: $(cat "$tmp/warnings.txt")"
[ -s "$tmp/warnings.txt" ] && fail "man warns about the page: $(cat "$tmp/warnings.txt")"
for text in "talvero - a multi-window directory browser" "--version" "KEYS" "F1 (or Esc 1)" \
  "In a directory window (the container)" "Ctrl+arrows, drag the title"; do
  grep -qF -- "$text" "$tmp/page.txt" || fail "the formatted page has no '$text'"
done
echo "PASS: man formats the page without warnings, with the keys"
