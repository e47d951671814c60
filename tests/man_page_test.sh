#!/usr/bin/env bash
# The manual pages: man renders each page of the build without a warning,
# its synopsis, description and exit status the program's usage text word
# for word (the options as they are typed, in plain ASCII), and finds the
# page by the program's name where `cmake --install` puts it.
#
# Usage: man_page_test.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) when man is not installed.
set -euo pipefail
build=$1 source=$2

if ! command -v man >/dev/null 2>&1; then
  echo "skipped: man is not installed (apt-get install man-db)"
  exit 77
fi
# UTF-8, where a hyphen that roff was not told is a minus would show as
# another letter; C where no UTF-8 locale is there.
export LC_ALL=C
if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; fi
export MANWIDTH=80 MANPAGER=cat PAGER=cat

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The words of `text` on one line, one space between them.
words() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }

# The words of section `name` of the page shown, as `want` has them.
expect_section() {  # page, name, want
  local got want
  got=$(awk -v name="$2" '/^[^ ]/ { on = ($0 == name); next } on' "$shown" | words)
  want=$(printf '%s' "$3" | words)
  [ "$got" = "$want" ] || fail "$1: its $2 is not the usage's:"$'\n'"  shown: $got"$'\n'"  usage: $want"
}

check_page() {  # program, page
  local program=$1 page=$2
  shown="$scratch/$program.txt"
  if ! man --warnings -l "$page" >"$shown" 2>"$scratch/warnings"; then
    fail "man -l $page failed: $(cat "$scratch/warnings")"
    return
  fi
  if [ -s "$scratch/warnings" ]; then
    fail "$page: man warns: $(cat "$scratch/warnings")"
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" "$shown" || fail "$page: no $section section"
  done
  # The synopsis is the usage's first paragraph without "usage: ", the
  # exit status its last without its label, the description all between.
  local usage="$scratch/$program.usage" n=0 synopsis="" description="" status=""
  tr -d '\r' <"$source/$program/usage.txt" | awk 'BEGIN { RS = ""; ORS = "\0" } { print }' >"$usage"
  while IFS= read -r -d '' paragraph; do
    n=$((n + 1))
    if [ "$n" -eq 1 ]; then
      synopsis=$(printf '%s' "$paragraph" | sed 's/^usage: //')
    elif [ "${paragraph#Exit status: }" != "$paragraph" ]; then
      status=${paragraph#Exit status: }
    else
      description+="$paragraph"$'\n'
    fi
  done <"$usage"
  expect_section "$page" SYNOPSIS "$synopsis"
  expect_section "$page" DESCRIPTION "$description"
  expect_section "$page" "EXIT STATUS" "$status"
  [ "$n" -gt 2 ] || fail "$program/usage.txt: only $n paragraphs read"
}

for program in ostrel quarvel; do
  check_page "$program" "$build/man/$program.1"
done

# Where man finds it after an install.
prefix="$scratch/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  fail "cmake --install failed: $(cat "$scratch/install.log")"
else
  for program in ostrel quarvel; do
    found=$(MANPATH="$prefix/share/man" man -w "$program" 2>&1) || true
    [ "$found" = "$prefix/share/man/man1/$program.1" ] ||
      fail "man -w $program after the install: '$found', not $prefix/share/man/man1/$program.1"
  done
fi
exit $failed
