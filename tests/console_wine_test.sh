#!/usr/bin/env bash
# The Windows ostrel.exe in a console window of its own, as Explorer starts
# it: Wine gives a program started on a terminal a console of its own, and
# tmux is that terminal, here. A name with letters beyond ASCII is typed at
# the prompt; the screen must show it as typed (the console is written in
# UTF-16), the warnings grouped under the file's name and wrapped at the
# window's width, and the pause before the window closes. A name not found
# is asked for again: a path dropped there is taken, an empty line closes
# the window.
# Usage: console_wine_test.sh WINE OSTREL_EXE SOURCE_DIR
# Ends with 77 (skipped) when tmux or wine is not there.
set -u
wine=$1 exe=$2 source=$3
# shellcheck source=tests/wine_console.sh
source "$(dirname "$0")/wine_console.sh"

name=$(printf '\303\211t\303\251')  # "Été"
lower=$(printf '\303\251t\303\251')  # "été": the names a run makes are lower case
mkdir "$work/track" "$work/none"
sed 's/: 4500/: 4,500/; s/: 9800/:9800/' "$source/examples/track7.sc_" >"$work/track/$name.sc_"

failed=0
fail() {
  echo "FAIL $1"
  echo "--- the screen:"
  t capture-pane -p -t run
  failed=1
}

# Waits until the screen shows `text`, for `seconds` (Wine's first start in
# a new prefix takes long).
await() {
  local text=$1 seconds=$2
  for ((i = 0; i < seconds * 4; i++)); do
    local screen
    screen=$(t capture-pane -p -t run 2>/dev/null)
    grep -qF -- "$text" <<<"$screen" && return 0
    [ "$text" != RUN-ENDED ] && grep -q '^RUN-ENDED' <<<"$screen" && return 1  # it ended
    sleep 0.25
  done
  return 1
}

# A run in `folder` with `typed` at the prompt; leaves the session open.
start() {
  local folder=$1 typed=$2
  local attempt
  for attempt in 1 2 3 4; do
    t kill-session -t run 2>/dev/null
    t new-session -d -x 100 -y 40 -s run "cd '$folder' && '$wine' '$exe'; echo RUN-ENDED \$?; sleep 300"
    await "input SCR info filename:" 240 && break
    # On a new prefix, programs started together may race to set it up, and
    # one of them then fails to start at all (see cmake/wine-run): a failing
    # status and nothing but Wine's own messages. That is tried again.
    local screen
    screen=$(t capture-pane -p -t run | grep -v '^$')
    if [ "$attempt" -lt 4 ] && grep -q '^RUN-ENDED [1-9]' <<<"$screen" &&
      ! grep -v -e '^wine: ' -e '^RUN-ENDED' <<<"$screen" | grep -q .; then
      sleep 1
      continue
    fi
    fail "no prompt"
    return 1
  done
  t send-keys -t run -l "$typed"
  t send-keys -t run Enter
}

# Ends the run at its pause, with Enter.
finish() {
  await "Press Enter to close this window." 60 || { fail "no pause before the window closes"; return; }
  t send-keys -t run Enter
  await "RUN-ENDED" 60 || fail "the pause did not end with Enter"
}

expect() {  # expect WHAT LINE
  t capture-pane -p -t run | grep -qxF -- "$2" || fail "$1: no line '$2'"
}
expect_words() {  # expect_words WHAT WORDS: on the screen, however the lines wrap
  t capture-pane -p -t run | tr -s ' \n' '  ' | grep -qF -- "$2" || fail "$1: no '$2'"
}
expect_match() {  # expect_match WHAT PATTERN
  t capture-pane -p -t run | grep -qE -- "$2" || fail "$1: no line that matches '$2'"
}

if start "$work/track" "$name.sc_"; then
  await "See ya !" 60 || fail "no closing report"
  expect "the closing report" "The '$lower.scr' file for '$lower' track was generated !"
  expect "the file named once" "$name.sc_:"
  # The warnings' own words are not this test's: their form is.
  expect_match "a warning under its file, by its line" '^  line 13: warning: [^ ]'
  expect_match "a long one wrapped under its message" '^      [^ ]'
  expect "the note of the file written" "$lower.scr:"
  expect "the note under it" "  note: 2 warnings above; the file was written as read"
  finish
fi

# The Windows name of an absolute path: Wine's drive Z: is /.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Waits until the prompt stands on the screen twice: the name is asked for
# again.
asked_again() {
  for ((i = 0; i < 240; i++)); do
    [ "$(t capture-pane -p -t run | grep -c 'input SCR info filename:')" -ge 2 ] && return 0
    sleep 0.25
  done
  return 1
}

if start "$work/none" "$name.sc_"; then
  await "file !!!" 60 || fail "no not-found line"
  expect "the not-found line" "I can't find '$name.sc_' file !!!"
  # The next step, for someone who started it from Explorer: the drop it
  # offers works, since the name is asked for again.
  expect_words "the folder searched" "note: looked for it in "
  expect_words "the drop hint" "drop the file into this window and press Enter, or press Enter alone to close it"
  if asked_again; then
    # A file dragged into the window types its path in quotes.
    t send-keys -t run -l "\"$(winpath "$work/track/$name.sc_")\""
    t send-keys -t run Enter
    await "See ya !" 60 || fail "the file dropped at the prompt asked again was not built"
    # Its notes named it with its folder, just above: the report by its name.
    expect "its report" "The '$lower.scr' file for '$lower' track was generated !"
    finish
  else
    fail "the name was not asked for again"
  fi
fi

# An empty line where the name is asked for again closes the window.
if start "$work/none" " "; then
  await "no name was typed" 60 || fail "no note on the empty name"
  if asked_again; then
    t send-keys -t run Enter
    await "RUN-ENDED" 60 || fail "an empty line at the second prompt did not end the run"
    expect "the status of a run that found nothing" "RUN-ENDED 1"
    t capture-pane -p -t run | grep -qF "Press Enter" && fail "the window waited for Enter again"
  else
    fail "the empty name was not asked for again"
  fi
fi

[ "$failed" -eq 0 ] && echo "ok   the console shows the names, the warnings fit the window"
exit "$failed"
