#!/usr/bin/env bash
# The Windows programs in a console window, as a user meets them: Wine
# gives a program started on a terminal a console of its own, as Explorer
# does, and tmux is that terminal here. `wine cmd` on it is a cmd window:
# a program started from there shares cmd's console.
#
# Session "window" (ostrel.exe):
# - the pause: a console of the program's own ends every run with
#   "Press Enter to close this window." and waits for Enter; a run started
#   from cmd (`cmd /c`, or typed at cmd's prompt) does not wait, and cmd's
#   prompt comes back; there a name not found ends the run, not asked for
#   again;
# - the prompt: a name typed at `input SCR info filename: ` is read
#   through the console: a path in double quotes with letters beyond ASCII
#   and a space (as dragging a file into the window gives it), two such
#   paths on one line (two files dragged), and `track7` without its
#   extension for the track7.sc_ beside it; each is built;
# - at 80 by 25, a path too long for a line, with spaces in its folders'
#   names, broken only after a separator.
#
# Session "interrupt" (quarvel.exe, rewriting a CAM file whose tail is large
# enough that the rewrite takes seconds):
# - Ctrl-C in the middle of the rewrite ends the run: no temporary file is
#   left, no .bak or .orig is made, the old CAM file is the same file, byte
#   for byte;
# - closing the window in the middle of the rewrite (the terminal is hung
#   up, as a closed window is): the same. Wine 8 sends the program no
#   CTRL_CLOSE_EVENT then: the hang-up ends the process outright, so the
#   console handler never runs, and only a temporary that goes with the
#   process (one marked to be deleted when closed) is gone afterwards.
#
# Session "watch" (both programs): a window of ostrel.exe's own (its last
# line "Press Enter to close this window." as ever, under the line that says
# it watches), and quarvel.exe --watch in cmd, build the info file again at
# each save, in
# place and by rename, once each with its change list; Enter closes the
# one, Ctrl-C ends the other; nothing is left behind. A window of its own
# at 80 by 25 that decoded a dropped SCR file names the next step and
# watches the text: its save builds the SCR file again. Its window, and
# another one's in a folder whose names hold spaces and letters beyond
# ASCII, offer N to open the text in Notepad: pressed, it starts the
# system's notepad.exe on the text, says so under the time, and the watch
# goes on. Where Xvfb gives Wine a display, Notepad's process is shown
# with the file it was started on (unless Wine's desktop was started
# without one, which ends Notepad at once; a note says so).
#
# Session "torn" (both programs, on the FAT-like file system of
# tests/fat_like_fs.py, which tears a read on request: the front of the old
# text, then the file written again in place): the same window and the same
# --watch in cmd, with the build of the command line torn, then the build
# of a save. Each torn read says so, with no warning or error of the mix it
# read, and writes nothing; the file is read again once it rests, and the
# file written is the build of the settled text, byte for byte. Both again
# on FAT's times (whole even seconds), where the torn save of the same
# length leaves the file's time as it was.
#
# Usage: console_wine_session_test.sh SESSION WINE OSTREL_EXE QUARVEL_EXE SOURCE_DIR
# SESSION is window, watch, torn, interrupt or all. Ends with 77 (skipped)
# when tmux or wine is not there, for the torn session when FUSE cannot be
# had (not root, no /dev/fuse, no fusermount, no python3 with fusepy), or,
# for the interrupt session, when the scratch folder's file system has no
# room for the large CAM file. OQ_TAIL_MB sets the size of the
# tail (default 512).
set -u
session=$1 wine=$2 ostrel=$3 quarvel=$4 source=$5
# shellcheck source=tests/wine_console.sh
source "$(dirname "$0")/wine_console.sh"

first_start=240  # seconds: Wine's first start in a new prefix is slow

# The SCR file that examples/track7.sc_ builds (a build makes it; a fresh
# clone has the text alone), with FIELD as field 3 of view 1, entry 1
# (4500 in the text): its 32-bit little-endian fields.
scr_bytes() {
  local v
  for v in 2 2 1 120 0 "$1" 16 360 2 9800 20 75 1 2300 -12; do
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) \
      $(((v >> 16) & 255)) $(((v >> 24) & 255)))"
  done
}
scr_bytes 4500 >"$work/expected.scr"
failed=0
fail() {
  echo "FAIL $1"
  echo "--- the screen:"
  screen
  echo "---"
  failed=$((failed + 1))
}

# Says `what` passed when nothing failed since the last check.
checked=0
passed() {
  [ "$failed" -eq "$checked" ] && echo "ok   $1"
  checked=$failed
}

screen() { t capture-pane -p -t run 2>/dev/null; }
shows() { screen | grep -qF -- "$1"; }
shows_line() { screen | grep -qxF -- "$1"; }
ended() { screen | grep -q '^RUN-ENDED'; }

# Runs `condition...` every 0.1 s until it holds, for at most `seconds`.
poll() {
  local seconds=$1 end
  shift
  end=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS >= end)) && return 1
    sleep 0.1
  done
}

# Waits until the screen shows `text`; gives up at once when the run ended
# without it.
await() {
  local text=$1 seconds=$2 end=$((SECONDS + $2)) s
  while :; do
    s=$(screen)
    grep -qF -- "$text" <<<"$s" && return 0
    [[ $text != RUN-ENDED* ]] && grep -q '^RUN-ENDED' <<<"$s" && return 1
    ((SECONDS >= end)) && return 1
    sleep 0.1
  done
}

# Something other than Wine's own messages is on the screen.
started() { screen | grep -v '^$' | grep -qv '^wine: '; }
# Wine ended at once with a failing status and nothing but its own
# messages: on a new prefix, programs started together may race to set it
# up, and one of them then fails to start at all (see cmake/wine-run).
wine_failed() {
  local s
  s=$(screen | grep -v '^$')
  grep -q '^RUN-ENDED [1-9]' <<<"$s" && ! grep -v -e '^wine: ' -e '^RUN-ENDED' <<<"$s" | grep -q .
}

# Starts `command...` in `folder` on a new terminal (a window: the session
# "run") and waits until it shows something; the screen ends with
# "RUN-ENDED status" when it ends. A start that Wine failed is tried again.
open_window() {
  local folder=$1 attempt
  shift
  {
    printf 'cd %q || exit 1\n' "$folder"
    printf '%q ' "$@"
    printf '\necho "RUN-ENDED $?"\nexec sleep 600\n'
  } >"$work/run.sh"
  for attempt in 1 2 3 4; do
    t kill-session -t run 2>/dev/null
    # Wide enough for the paths typed: Wine's console breaks a longer line
    # itself, which tmux cannot join again. $window_size (COLUMNS ROWS) for
    # a window as Windows opens one, 80 by 25.
    local size=(${window_size:-200 50})
    t new-session -d -x "${size[0]}" -y "${size[1]}" -s run "bash '$work/run.sh'"
    poll "$first_start" started || return 0  # the caller's wait tells
    wine_failed || return 0
    echo "note: Wine did not start the program (attempt $attempt)"
    sleep 1
  done
}

# Types `text` and Enter.
type_line() {
  t send-keys -t run -l -- "$1"
  t send-keys -t run Enter
}

# The Windows name of an absolute path: Wine's drive Z: is /.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

last_line() { screen | grep -v '^$' | tail -n 1; }
last_line_is() { [ "$(last_line)" = "$1" ]; }

# --- Session "window" --------------------------------------------------------

pause_tests() {
  local folder="$work/pause"
  mkdir "$folder"
  cp "$source/examples/track7.sc_" "$folder/"

  # A console of its own: the run waits for Enter, and only for Enter.
  open_window "$folder" "$wine" "$ostrel" track7.sc_
  if await "Press Enter to close this window." "$first_start"; then
    shows_line "See ya !" || fail "own console: no closing report above the pause"
    sleep 1  # a window that closed by itself would show it by now
    ended && fail "own console: the window closed without Enter"
    t send-keys -t run Enter
    await "RUN-ENDED 0" 60 || fail "own console: Enter did not end the run with status 0"
  else
    fail "own console: no 'Press Enter to close this window.'"
  fi
  passed "own console: the run ends with the pause, and Enter closes the window"

  # cmd /c: the console is cmd's; the run ends with no key pressed.
  open_window "$folder" "$wine" cmd /c "$(winpath "$ostrel")" track7.sc_
  if await "RUN-ENDED" 60; then
    shows_line "See ya !" || fail "cmd /c: no closing report"
    shows_line "RUN-ENDED 0" || fail "cmd /c: the status is not 0"
    shows "Press Enter" && fail "cmd /c: the run paused in cmd's console"
  else
    fail "cmd /c: the run did not end by itself"
  fi
  passed "cmd /c: no pause"

  # A name not found in cmd's console: the run ends there, as a script
  # expects; the name is asked for again only in a window of its own.
  open_window "$folder" "$wine" cmd /c "$(winpath "$ostrel")" nosuch.sc_
  if await "RUN-ENDED" 60; then
    shows_line "I can't find 'nosuch.sc_' file !!!" || fail "cmd /c, not found: no not-found line"
    shows_line "RUN-ENDED 1" || fail "cmd /c, not found: the status is not 1"
    shows "input SCR info filename:" && fail "cmd /c, not found: the name was asked for again"
    shows "drop the file" && fail "cmd /c, not found: drop advice in cmd's console"
  else
    fail "cmd /c, not found: the run did not end by itself"
  fi
  passed "cmd /c: a name not found ends the run"

  # Typed at cmd's prompt: cmd's prompt comes back, and no pause.
  local prompt
  prompt="$(winpath "$folder")>"
  open_window "$folder" "$wine" cmd
  if await "$prompt" 60; then
    type_line "$(winpath "$ostrel") track7.sc_"
    if await "See ya !" 60; then
      poll 30 last_line_is "$prompt" || fail "cmd: its prompt did not come back after the run"
      shows "Press Enter" && fail "cmd: the run paused in cmd's console"
    else
      fail "cmd: the run typed at its prompt gave no closing report"
    fi
    type_line exit
    await "RUN-ENDED" 30 || fail "cmd: exit did not end it"
  else
    fail "cmd: no prompt '$prompt'"
  fi
  passed "typed at cmd's prompt: no pause, cmd's prompt comes back"
}

# prompt_case WHAT FOLDER TYPED [WRITTEN REPORT]...: a run in FOLDER with
# TYPED at the prompt builds each WRITTEN file (the bytes of
# $work/expected.scr) in $tracks and shows its closing REPORT line (with
# no WRITTEN file, just the line).
prompt_case() {
  local what=$1 folder=$2 typed=$3
  shift 3
  rm -f "$tracks"/*.scr "$tracks"/*.scr.*
  open_window "$folder" "$wine" "$ostrel"
  await "input SCR info filename:" "$first_start" || {
    fail "$what: no prompt"
    return
  }
  type_line "$typed"
  if ! await "Press Enter to close this window." 60; then
    fail "$what: the run did not end at its pause"
    return
  fi
  shows_line "input SCR info filename: $typed" || fail "$what: the name is not shown as typed"
  while [ $# -ge 2 ]; do
    shows_line "$2" || fail "$what: no line '$2'"
    [ -z "$1" ] || cmp -s "$work/expected.scr" "$1" || fail "$what: $1 was not built"
    shift 2
  done
  t send-keys -t run Enter
  await "RUN-ENDED 0" 60 || fail "$what: Enter did not end the run with status 0"
  passed "typed at the prompt, $what: built"
}

# A path too long for the line, with spaces in its folders' names, given
# as Explorer gives a file dropped on the program, in a window of 80 by 25:
# broken only after a separator, never at a space inside a name.
path_tests() {
  local folder="$work/Pistes de la saison 1998 du championnat/New folder"
  mkdir -p "$folder"
  cp "$source/examples/track7.sc_" "$folder/"
  window_size="80 25" open_window "$work" "$wine" "$ostrel" "$(winpath "$folder")\\track7.sc_"
  if ! await "See ya !" "$first_start"; then
    fail "a long path: no closing report"
    return
  fi
  cmp -s "$work/expected.scr" "$folder/track7.scr" || fail "a long path: track7.scr was not built"
  screen | grep -q '\\$' || fail "a long path: no line broken after a separator"
  screen | grep -qE '(Pistes|de|la|saison|1998|du|New)$' &&
    fail "a long path: a line broken at a space inside a folder's name"
  t send-keys -t run Enter
  await "RUN-ENDED" 60 || fail "a long path: Enter did not end the run"
  passed "a long path at 80 columns: broken only after a separator"
}

tracks="$work/Pistes é"
prompt_tests() {
  local folder=$tracks name lower
  name=$(printf '\303\221and\303\272')   # "Ñandú"
  lower=$(printf '\303\261and\303\272')  # "ñandú": the names a run makes are lower case
  mkdir "$folder"
  cp "$source/examples/track7.sc_" "$folder/"
  cp "$source/examples/track7.sc_" "$folder/$name.sc_"
  local wfolder
  wfolder=$(winpath "$folder")

  prompt_case "a path in quotes, as dropped" "$work" "\"$wfolder\\$name.sc_\"" \
    "$folder/$lower.scr" "The '$wfolder\\$lower.scr' file for '$lower' track was generated !"
  prompt_case "two paths in quotes, as two files dropped" "$work" \
    "\"$wfolder\\track7.sc_\" \"$wfolder\\$name.sc_\"" \
    "$folder/track7.scr" "The '$wfolder\\track7.scr' file for 'track7' track was generated !" \
    "$folder/$lower.scr" "The '$wfolder\\$lower.scr' file for '$lower' track was generated !" \
    "" "2 files: 2 written, 0 failed"
  prompt_case "a name without its extension" "$folder" "track7" \
    "$folder/track7.scr" "The 'track7.scr' file for 'track7' track was generated !"
}

# --- Session "watch" ---------------------------------------------------------

# The whole of what the window showed, its scrollback too.
history() { t capture-pane -p -S - -t run 2>/dev/null; }
# Waits until the window has shown `text` `count` times.
shown_times() { [ "$(history | grep -cF -- "$1")" -ge "$2" ]; }

# watch_case WHAT BINARY INFO FROM WAITING END STATUS COMMAND...: COMMAND run
# in a folder of the example track shows WAITING under its build; INFO saved
# in place, then by a new file renamed over it, with the number FROM (field
# 3 of the first entry or camera) changed each time, is built again once
# each, with its change; the keys END end it (with STATUS, unless empty),
# and the folder holds the track's files and BINARY's backups alone.
watch_case() {
  local what=$1 binary=$2 info=$3 from=$4 waiting=$5 end=$6 status=$7
  shift 7
  local folder="$work/watch"
  rm -rf "$folder"
  mkdir "$folder"
  cp "$source/examples/track7.sc_" "$source/examples/track7.ca_" "$source/examples/track7.cam" \
    "$folder/"
  open_window "$folder" "$@"
  if ! poll "$first_start" shown_times "$waiting" 1; then
    fail "$what: no line '$waiting' under the build"
    return
  fi
  # The window's last line says how it ends.
  [ "$end" != Enter ] || last_line_is "Press Enter to close this window." ||
    fail "$what: the last line is not 'Press Enter to close this window.'"
  # In place, as Notepad saves; the number keeps its width.
  local to=$((from + 100))
  sed "0,/\b$from\b/s//$to/" "$folder/$info" >"$work/saved"
  cat "$work/saved" >"$folder/$info"
  if poll 60 shown_times "$waiting" 2; then
    history | grep -qF "$info was saved: built again" || fail "$what: no line of the time and the file"
    history | grep -qF "field 3: $from -> $to" || fail "$what: the save in place shows no change"
  else
    fail "$what: the save in place was not built"
  fi
  # By a new file renamed over it.
  sed "0,/\b$to\b/s//$((to + 100))/" "$folder/$info" >"$folder/$info.new"
  mv "$folder/$info.new" "$folder/$info"
  if poll 60 shown_times "$waiting" 3; then
    history | grep -qF "field 3: $to -> $((to + 100))" || fail "$what: the save by rename shows no change"
  else
    fail "$what: the save by rename was not built"
  fi
  [ "$(history | grep -cF "$info was saved: built again")" = 2 ] ||
    fail "$what: not one build for each save"
  [ "$binary" != track7.scr ] || cmp -s "$folder/track7.scr" <(scr_bytes $((to + 100))) ||
    fail "$what: track7.scr is not the build of the last save"
  # In a window of its own, another info file dropped into the window (its
  # path typed in quotes, as Explorer's drop types it) and Enter: built,
  # and watched too.
  if [ "$end" = Enter ]; then
    local other="$work/watch2"
    rm -rf "$other"
    mkdir "$other"
    cp "$source/examples/$info" "$source/examples/track7.cam" "$other/"
    type_line "\"$(winpath "$other/$info")\""
    local both="Watching $info and $info: each save builds the file saved again."
    if poll 60 shown_times "$both" 1; then
      [ "$binary" != track7.scr ] || cmp -s "$other/track7.scr" <(scr_bytes "$from") ||
        fail "$what: the file dropped into the window was not built"
      sed "0,/\b$from\b/s//$((from + 7))/" "$other/$info" >"$work/saved2"
      cat "$work/saved2" >"$other/$info"
      poll 60 shown_times "$both" 2 || fail "$what: a save of the file dropped was not built"
      [ "$binary" != track7.scr ] || cmp -s "$other/track7.scr" <(scr_bytes $((from + 7))) ||
        fail "$what: the save of the file dropped did not build it"
    else
      fail "$what: the file dropped into the watching window was not taken"
    fi
  fi
  t send-keys -t run "$end"
  if await "RUN-ENDED" 60; then
    # The Enter read as a key is not echoed: the shell's line follows the pause.
    [ -z "$status" ] || shows "RUN-ENDED $status" || fail "$what: $end ended it, not with $status"
  else
    fail "$what: $end did not end it"
  fi
  local listed expected
  listed=$(find "$folder" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
  expected=$(printf '%s\n' track7.sc_ track7.ca_ track7.cam "$binary" "$binary.bak" "$binary.orig" |
    LC_ALL=C sort -u | tr '\n' ' ')
  [ "$listed" = "$expected" ] || fail "$what: the folder holds $listed"
  local dropped=""
  [ "$end" != Enter ] || dropped="; a file dropped into the watching window built and watched"
  passed "$what: a save in place and a save by rename, each built once; $end ends it$dropped"
}

# A display for Wine, where Xvfb is installed: Notepad, started without
# one, ends at once. $display is its name, or empty.
display=
xvfb_pid=
start_display() {
  command -v Xvfb >/dev/null 2>&1 || return 0
  local n
  for n in $(seq 90 99); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if poll 10 test -e "/tmp/.X11-unix/X$n"; then
      display=":$n"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
}
stop_display() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

# The Notepad processes started on the Windows path `file`: their ids.
notepad_pids() {
  # The path through the environment: awk -v would read its backslashes.
  ps -eo pid=,args= |
    FILE=$1 awk 'index($0, "notepad.exe") && index($0, ENVIRON["FILE"]) { print $1 }'
}
notepad_on() { [ -n "$(notepad_pids "$1")" ]; }

# key_case WHAT FOLDER TEXT: the window shows its waiting lines for the
# decoded TEXT in FOLDER, the key named above the pause; N opens TEXT in
# Notepad (its process, with a display), and the watch goes on.
key_case() {
  local what=$1 folder=$2 text=$3
  local key="Press N to open $text in Notepad."
  screen | grep -A1 -xF -- "$key" | grep -qxF "Press Enter to close this window." ||
    fail "$what: no line '$key' above the pause"
  t send-keys -t run N
  if poll 60 shown_times " $text opened in Notepad" 1; then
    history | grep -qE "^[0-9]{2}:[0-9]{2}:[0-9]{2} $text opened in Notepad\$" ||
      fail "$what: the line of the key has no time"
    poll 30 shown_times "$key" 2 || fail "$what: the window does not say again what it does"
    last_line_is "Press Enter to close this window." || fail "$what: the pause is not the last line"
    ended && fail "$what: the key ended the watch"
    local file
    file=$(winpath "$folder/$text")
    # The line above says CreateProcessW started notepad.exe; whether its
    # window stays is Wine's desktop's to say: one that another program of
    # the prefix started without a display ends Notepad at once.
    if [ -n "$display" ]; then
      if poll 10 notepad_on "$file"; then
        echo "     $what: notepad: $(ps -o args= -p "$(notepad_pids "$file" | head -n 1)")"
      else
        echo "note: $what: Notepad ended before it was seen (Wine's desktop has no display)"
      fi
      local pid
      for pid in $(notepad_pids "$file"); do kill "$pid" 2>/dev/null; done
    fi
  else
    fail "$what: N did not open $text in Notepad"
  fi
}

# A binary file dropped on the program, in a window of 80 by 25: its text
# is written, the next step named, and the window watches the text: N
# opens it in Notepad, and a save of it builds the binary file again;
# Enter closes the window.
decode_watch_case() {
  local folder="$work/decode"
  rm -rf "$folder"
  mkdir "$folder"
  scr_bytes 4500 >"$folder/track7.scr"
  window_size="80 25" open_window "$folder" env ${display:+DISPLAY=$display} "$wine" "$ostrel" \
    track7.scr
  local waiting="Watching track7.sc_: each save builds it again."
  if ! poll "$first_start" shown_times "$waiting" 1; then
    fail "a decode window: no line '$waiting' under the decode"
    return
  fi
  screen | tr -s ' \n' '  ' | grep -qF "Next: press N to open track7.sc_ in Notepad, edit it and save it: this window builds track7.scr from it at each save" ||
    fail "a decode window: the next step is not named"
  last_line_is "Press Enter to close this window." ||
    fail "a decode window: the last line is not 'Press Enter to close this window.'"
  key_case "a decode window" "$folder" track7.sc_
  sed "0,/\b4500\b/s//4600/" "$folder/track7.sc_" >"$work/saved"
  cat "$work/saved" >"$folder/track7.sc_"
  if poll 60 shown_times "$waiting" 3; then  # under the decode, the key, the save
    history | grep -qF "track7.sc_ was saved: built again" || fail "a decode window: no line of the save"
    cmp -s "$folder/track7.scr" <(scr_bytes 4600) || fail "a decode window: the save was not built"
    cmp -s "$folder/track7.scr.bak" <(scr_bytes 4500) || fail "a decode window: .bak is not the file decoded"
  else
    fail "a decode window: the save of its text was not built"
  fi
  t send-keys -t run Enter
  await "RUN-ENDED 0" 60 || fail "a decode window: Enter did not end it with status 0"
  passed "a decode window at 80 columns: it watches its text, N opens it, and a save builds it"

  # The text in a folder whose names hold spaces and letters beyond ASCII,
  # named so too: Notepad is started on that file, named whole.
  local name lower
  name=$(printf '\303\221and\303\272')   # "Ñandú"
  lower=$(printf '\303\261and\303\272')  # "ñandú"
  folder="$work/Pistes é/New folder"
  mkdir -p "$folder"
  scr_bytes 4500 >"$folder/$name.scr"
  window_size="80 25" open_window "$folder" env ${display:+DISPLAY=$display} "$wine" "$ostrel" \
    "$name.scr"
  if poll "$first_start" shown_times "Watching $lower.sc_: each save builds it again." 1; then
    key_case "a decode window in a folder of spaces and accents" "$folder" "$lower.sc_"
  else
    fail "a decode window in a folder of spaces and accents: no watch of $lower.sc_"
  fi
  t send-keys -t run Enter
  await "RUN-ENDED 0" 60 || fail "a decode window of $name.scr: Enter did not end it with status 0"
  passed "N in a folder of spaces and accents: Notepad opens the text, named whole"
}

watch_tests() {
  start_display
  [ -n "$display" ] ||
    echo "note: no Xvfb here: N is checked by the window's line, not by a Notepad process"
  trap 'stop_display; t kill-server 2>/dev/null; rm -rf "$work"' EXIT
  decode_watch_case
  stop_display
  watch_case "a window of its own" track7.scr track7.sc_ 4500 \
    "Watching track7.sc_: each save builds it again." \
    Enter 0 "$wine" "$ostrel" track7.sc_
  watch_case "--watch in cmd" track7.cam track7.ca_ 250 \
    "Watching track7.ca_: each save builds it again. Press Enter or Ctrl-C to stop." \
    C-c "" "$wine" cmd /c "$(winpath "$quarvel")" --watch track7.ca_
}

# --- Session "torn" ----------------------------------------------------------

fs_pid=
# Sets $why to why the FAT-like file system cannot be mounted here, or to
# nothing, $fusermount to the program that unmounts it and $python to the
# python3 that has fusepy.
python=
why=
fusermount=
find_fuse() {
  why=
  [ "$(id -u)" = 0 ] || { why="mounting a FUSE file system needs root here"; return; }
  [ -c /dev/fuse ] || { why="FUSE is not available: no /dev/fuse"; return; }
  fusermount=$(command -v fusermount || command -v fusermount3) ||
    { why="no fusermount or fusermount3 here (Debian's fuse3)"; return; }
  # Debian's python3 first: another one earlier on PATH may lack fusepy.
  local candidate
  for candidate in /usr/bin/python3 "$(command -v python3)"; do
    if [ -x "$candidate" ] && "$candidate" "$source/tests/fat_like_fs.py" --probe 2>/dev/null; then
      python=$candidate
      return
    fi
  done
  why="no python3 with the fuse module here (Debian's python3-fusepy)"
}

# Unmounts it (at once, or, where Wine's server still stands in a folder of
# it, as soon as it leaves), and ends its process.
unmount_fat() {
  [ -n "$fs_pid" ] || return 0
  t kill-session -t run 2>/dev/null
  "$fusermount" -u "$work/fat" 2>/dev/null || "$fusermount" -uz "$work/fat"
  kill "$fs_pid" 2>/dev/null
  wait "$fs_pid" 2>/dev/null
  fs_pid=
}

# Mounts $work/disk on $work/fat, where the read of INFO that reaches byte
# AT while $work/tear is there is torn there, with FAT's times when $times
# is --fat-times; false (and a failure) if it cannot be.
mount_fat() {
  local info=$1 at=$2
  rm -rf "$work/disk" "$work/fat" "$work/fs.log" "$work/fs.out"
  mkdir "$work/disk" "$work/fat"
  "$python" "$source/tests/fat_like_fs.py" --log "$work/fs.log" --parent $$ $times \
    --tear "$info" "$work/tear" "$at" "$work/disk" "$work/fat" >"$work/fs.out" 2>"$work/fs.err" &
  fs_pid=$!
  if ! poll 60 grep -qs mounted "$work/fs.out"; then
    fail "the FAT-like file system was not mounted: $(cat "$work/fs.err")"
    unmount_fat
    return 1
  fi
}

# Writes FILE as SOURCE with its numbers FROM1 and FROM2 made TO1 and TO2.
renumbered() {
  sed "s/\b$3\b/$4/; s/\b$5\b/$6/" "$2" >"$1"
}

# reference_build FOLDER INFO TEXT COMMAND...: COMMAND run on INFO, a copy
# of TEXT, beside the example's CAM file, in FOLDER (a new folder, on no
# FUSE file system): what it builds of TEXT, read whole.
reference_build() {
  local folder=$1 info=$2 text=$3
  shift 3
  rm -rf "$folder"
  mkdir "$folder"
  cp "$source/examples/track7.cam" "$folder/"
  cp "$text" "$folder/$info"
  open_window "$folder" "$@" "$info"
  await "RUN-ENDED 0" "$first_start" || fail "the reference build of $text failed"
}

# torn_case WHAT BINARY INFO MARK FIRST SECOND WAITING END STATUS COMMAND...:
# COMMAND run on INFO in the example track's folder on the FAT-like file
# system, whose reads of INFO are torn at the line MARK, between the
# numbers FIRST and SECOND of the example's text. The build of the command
# line is torn by a save with FIRST one digit longer (so the mix has a line
# out of place), the build of a save by a save of the same length.
torn_case() {
  local what=$1 binary=$2 info=$3 mark=$4 first=$5 second=$6 waiting=$7 end=$8 status=$9
  shift 9
  local example="$source/examples/$info" at
  at=$(grep -bo -- "$mark" "$example" | head -n 1 | cut -d: -f1)
  mount_fat "$info" "$at" || return
  cp "$source/examples/track7.sc_" "$source/examples/track7.ca_" "$source/examples/track7.cam" \
    "$work/fat/"
  # The texts: saved over the first read, then saved, then saved over the
  # read of that save.
  local a1=$((first * 10 + 1)) b1=$((second + 1)) a2=$((first + 100)) b2=$((second + 100))
  local a3=$((first + 200)) b3=$((second + 200))
  renumbered "$work/torn1" "$example" "$first" "$a1" "$second" "$b1"
  renumbered "$work/saved2" "$example" "$first" "$a2" "$second" "$b2"
  renumbered "$work/torn2" "$example" "$first" "$a3" "$second" "$b3"

  cp "$work/torn1" "$work/tear"
  open_window "$work/fat" "$@"
  if ! poll "$first_start" shown_times "$waiting" 2; then
    fail "$what: the torn build of the command line was not built again"
    unmount_fat
    return
  fi
  cp "$work/torn2" "$work/tear"
  cat "$work/saved2" >"$work/fat/$info"
  poll 60 shown_times "$waiting" 4 || fail "$what: the torn build of the save was not built again"
  t send-keys -t run "$end"
  if await "RUN-ENDED" 60; then
    [ -z "$status" ] || shows "RUN-ENDED $status" || fail "$what: $end ended it, not with $status"
  else
    fail "$what: $end did not end it"
  fi
  [ "$(grep -c "^tore /$info at $at\$" "$work/fs.log")" = 2 ] ||
    fail "$what: not two reads torn: $(cat "$work/fs.log")"
  [ "$(history | grep -cF "error: changed while it was read, so nothing was built from it")" = 2 ] ||
    fail "$what: not each torn read said to be so"
  [ "$(history | grep -cF "$info changed while it was read: it is read again once it rests")" = 1 ] ||
    fail "$what: the torn save is not said to be read again"
  history | grep -qF "warning:" && fail "$what: a warning of a torn read is shown"
  [ "$(history | grep -cF "error:")" = 2 ] || fail "$what: an error other than the tears is shown"
  [ "$(history | grep -cF "$info was saved: built again")" = 3 ] ||
    fail "$what: not one build for each change of the file"
  history | grep -qF "field 3: $a1 -> $a3" || fail "$what: the last build does not show its change"
  history | grep -qF "field 3: $b1 -> $b3" || fail "$what: the last build does not show its change"
  # Written twice, from the settled texts alone.
  [ "$(grep -c "^rename to /$binary from /.oq-new-" "$work/fs.log")" = 2 ] ||
    fail "$what: not written twice: $(cat "$work/fs.log")"
  local listed
  listed=$(find "$work/fat" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
  local expected
  expected=$(printf '%s\n' track7.sc_ track7.ca_ track7.cam "$binary" "$binary.bak" \
    "$binary.orig" | LC_ALL=C sort -u | tr '\n' ' ')
  [ "$listed" = "$expected" ] || fail "$what: the folder holds $listed"
  cp "$work/fat/$binary" "$work/fat/$binary.bak" "$work"/
  unmount_fat
  # The file is the build of the last text, its .bak that of the text the
  # first tear wrote: each whole.
  local program=$ostrel
  [ "$binary" = track7.scr ] || program=$quarvel
  reference_build "$work/ref1" "$info" "$work/torn1" "$wine" cmd /c "$(winpath "$program")"
  reference_build "$work/ref2" "$info" "$work/torn2" "$wine" cmd /c "$(winpath "$program")"
  cmp -s "$work/$binary" "$work/ref2/$binary" || fail "$what: $binary is not the build of the last text"
  cmp -s "$work/$binary.bak" "$work/ref1/$binary" ||
    fail "$what: $binary.bak is not the build of the text the first tear wrote"
  passed "$what: each torn read said so, wrote nothing, and was built again from the settled text"
}

torn_tests() {
  find_fuse
  if [ -n "$why" ]; then
    echo "skipped: $why"
    return 77
  fi
  trap 'unmount_fat; t kill-server 2>/dev/null; rm -rf "$work"' EXIT
  # On times of full precision, then on FAT's, where the save of the same
  # length within the 2 seconds of the one before keeps the file's time:
  # the program's wait for a file written that recently lets the tear show.
  for times in "" --fat-times; do
    torn_case "a window of its own${times:+ ($times)}" track7.scr track7.sc_ "View 1, entry 2" \
      4500 2300 "Watching track7.sc_: each save builds it again." \
      Enter 0 "$wine" "$ostrel" track7.sc_
    torn_case "--watch in cmd${times:+ ($times)}" track7.cam track7.ca_ "Camera 2" 250 1750 \
      "Watching track7.ca_: each save builds it again. Press Enter or Ctrl-C to stop." \
      C-c "" "$wine" cmd /c "$(winpath "$quarvel")" --watch track7.ca_
  done
  return 0
}

# --- Session "interrupt" -----------------------------------------------------

cam_folder="$work/cam"
program=
temporaries() { compgen -G "$cam_folder/.oq-*.tmp"; }
temporary_written() {  # a temporary with bytes in it: the copy of the tail is under way
  local f
  for f in "$cam_folder"/.oq-*.tmp; do
    [ -s "$f" ] && return 0
  done
  return 1
}
no_temporary() { ! temporaries >/dev/null; }
# Where the program (pid $program) is in a file of the CAM folder other than
# the two it reads, that it has written to: a temporary that has no name, or
# one that cannot be seen, is found so too. Empty when there is none.
writing_position() {
  local fd target pos
  for fd in /proc/"$program"/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case $target in
      "$cam_folder/track7.cam" | "$cam_folder/track7.ca_") continue ;;
      "$cam_folder"/*) ;;
      *) continue ;;
    esac
    pos=$(awk '$1 == "pos:" { print $2 }' "/proc/$program/fdinfo/${fd##*/}" 2>/dev/null)
    if [ -n "$pos" ] && [ "$pos" -gt 0 ]; then
      echo "$pos"
      return
    fi
  done
}
under_way() { temporary_written || [ -n "$(writing_position)" ] || ended; }
gone() {  # no such process, or one that ended and is not reaped yet
  local state
  state=$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null) || return 0
  [ -z "$state" ] || [ "$state" = Z ] || [ "$state" = X ]
}

# A CAM file of the 3 cameras of examples/track7.cam and a tail of
# `megabytes` MB, sparse but for a few bytes of its own; and track7.ca_,
# whose cameras differ from them, so that a rewrite that went through
# would change the file.
make_cam() {
  local megabytes=$1
  mkdir "$cam_folder"
  cp "$source/examples/track7.ca_" "$cam_folder/"
  head -c 112 "$source/examples/track7.cam" >"$cam_folder/track7.cam"
  truncate -s "${megabytes}M" "$cam_folder/track7.cam"
  local at
  for at in 112 $((megabytes * 524288)) $((megabytes * 1048576 - 7)); do
    printf 'tail%03d' $((at % 1000)) | dd of="$cam_folder/track7.cam" bs=1 seek="$at" conv=notrunc status=none
  done
}

# The CAM file for one run, and what it is before the run: a failure of one
# run is not taken for the next one's.
fresh_cam() {
  rm -rf "$cam_folder"
  make_cam "$1"
  cam_inode=$(stat -c %i "$cam_folder/track7.cam")
  cam_sum=$(sha1sum <"$cam_folder/track7.cam")
}

# Starts quarvel.exe on track7.ca_ (its process: $program) and waits until
# it is writing the new file; false (and a failure) if it never got there.
start_rewrite() {
  local what=$1
  open_window "$cam_folder" "$wine" "$quarvel" track7.ca_
  program=$(ps -o pid= --ppid "$(t display-message -p -t run '#{pane_pid}')" |
    awk 'NR == 1 { print $1 }')
  poll "$first_start" under_way
  if temporary_written; then
    echo "     $what: stopped with $(stat -c %s "$cam_folder"/.oq-*.tmp 2>/dev/null |
      awk '{ n += $1 } END { print n }') bytes in the temporary"
    return 0
  fi
  if [ -n "$(writing_position)" ]; then
    echo "note: $what: no temporary file was seen by its name; stopped at byte" \
      "$(writing_position) of the file the program writes in the folder"
    return 0
  fi
  fail "$what: the rewrite was never seen under way"
  return 1
}

# The run wrote nothing: the folder holds what it held, and the old file is
# the same file with the same bytes.
check_untouched() {
  local what=$1
  if ! poll 30 no_temporary; then
    fail "$what: a temporary file is left: $(temporaries)"
  fi
  shows "See ya !" && fail "$what: the rewrite was over before it was stopped (a larger OQ_TAIL_MB?)"
  local listed
  listed=$(find "$cam_folder" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
  [ "$listed" = "track7.ca_ track7.cam " ] || fail "$what: the folder holds $listed"
  [ "$(stat -c %i "$cam_folder/track7.cam")" = "$cam_inode" ] || fail "$what: track7.cam was replaced"
  [ "$(sha1sum <"$cam_folder/track7.cam")" = "$cam_sum" ] || fail "$what: track7.cam was changed"
}

interrupt_tests() {
  local megabytes=${OQ_TAIL_MB:-512}
  # The new file is as large as the old one; the old one is sparse.
  local free
  free=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  if [ "$free" -lt $(((megabytes + 256) * 1024)) ]; then
    echo "skipped: Ctrl-C and closing the window need $((megabytes + 256)) MB free in $work"
    return 77
  fi
  # Ctrl-C: the console's Ctrl-C event.
  fresh_cam "$megabytes"
  if start_rewrite "Ctrl-C"; then
    t send-keys -t run C-c
    await "RUN-ENDED" 60 || fail "Ctrl-C: the run did not end"
    check_untouched "Ctrl-C"
  fi
  passed "Ctrl-C in the middle of a rewrite: nothing left, the old file as it was"

  # The window closed: the terminal hangs up.
  fresh_cam "$megabytes"
  if start_rewrite "closing the window"; then
    t kill-session -t run
    [ -z "$program" ] || poll 60 gone "$program" || fail "closing the window: the program still runs"
    check_untouched "closing the window"
  fi
  passed "the window closed in the middle of a rewrite: nothing left, the old file as it was"
  return 0
}

case $session in
  window)
    pause_tests
    prompt_tests
    path_tests
    ;;
  interrupt)
    interrupt_tests || exit $?
    ;;
  watch)
    watch_tests
    ;;
  torn)
    torn_tests || exit $?
    ;;
  all)
    pause_tests
    prompt_tests
    path_tests
    watch_tests
    torn_tests
    interrupt_tests
    ;;
  *)
    echo "unknown session '$session': window, watch, torn, interrupt or all"
    exit 2
    ;;
esac
[ "$failed" -eq 0 ] || exit 1
