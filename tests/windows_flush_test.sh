#!/usr/bin/env bash
# The Windows programs flush the new file to disk before it takes its name.
# Wine's relay log lists every call a program makes into the system's DLLs,
# in order, with the handle it passes: the new file's last WriteFile must be
# followed by a FlushFileBuffers of that handle (what _commit calls), and
# only then may the MoveFileExW that names it (.oq-new-... onto the track's
# file) come. A build that drops the flush still writes the right bytes, so
# only such a trace shows it; on Linux the same is checked with strace.
# Usage: windows_flush_test.sh WINE OSTREL_EXE QUARVEL_EXE SOURCE_DIR
# Ends with 77 (skipped) when wine is not there.
set -u
wine=$1 ostrel=$2 quarvel=$3 source=$4
if ! command -v "$wine" >/dev/null 2>&1; then
  echo "skipped: $wine is not installed"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

failed=0

# Runs `exe` on `info` in `folder` under the relay log and checks the order
# of the new file's last write, its flush and its naming.
check() {
  local what=$1 folder=$2 exe=$3 info=$4
  local log=$work/$what.relay
  (cd "$folder" && WINEDEBUG=+relay "$wine" "$exe" "$info" >"$work/$what.out" 2>"$log" </dev/null)
  local status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL $what: exit status $status"
    cat "$work/$what.out"
    failed=1
    return
  fi
  # The call that names the new file, and the thread that made it.
  local named thread
  named=$(grep -n 'Call KERNEL32.MoveFileExW(.*L"\.oq-new-' "$log" | head -n 1)
  if [ -z "$named" ]; then
    echo "FAIL $what: no new file was named (MoveFileExW of .oq-new-...)"
    failed=1
    return
  fi
  local at=${named%%:*}
  thread=$(cut -d: -f2 <<<"$named")
  local before
  before=$(head -n "$((at - 1))" "$log" | grep -n "^$thread:Call KERNEL32\.")
  local flush
  flush=$(grep 'KERNEL32\.FlushFileBuffers(' <<<"$before" | tail -n 1)
  if [ -z "$flush" ]; then
    echo "FAIL $what: the new file is named without a flush to disk before it"
    failed=1
    return
  fi
  local handle=${flush#*FlushFileBuffers(}
  handle=${handle%%)*}
  local flushedAt=${flush%%:*}
  if ! grep -q "KERNEL32\.WriteFile($handle," <<<"$(head -n "$flushedAt" <<<"$before")"; then
    echo "FAIL $what: the handle flushed ($handle) is not the one written"
    failed=1
  fi
  if grep -q "KERNEL32\.WriteFile($handle," <<<"$(tail -n "+$flushedAt" <<<"$before")"; then
    echo "FAIL $what: the new file is written after its flush"
    failed=1
  fi
  [ $failed -eq 0 ] && echo "ok $what: written, flushed, then named"
}

# ostrel: a new SCR file where none was.
mkdir "$work/scr"
cp "$source/examples/track7.sc_" "$work/scr/"
check ostrel "$work/scr" "$ostrel" track7.sc_
[ -s "$work/scr/track7.scr" ] || { echo "FAIL ostrel: no track7.scr"; failed=1; }

# quarvel: the CAM file rewritten with a changed camera, the old one kept.
mkdir "$work/cam"
cp "$source/examples/track7.ca_" "$source/examples/track7.cam" "$work/cam/"
sed -i 's/^\(  field 3  *\)250\(\r\?\)$/\1251\2/' "$work/cam/track7.ca_"
check quarvel "$work/cam" "$quarvel" track7.ca_
if cmp -s "$work/cam/track7.cam" "$source/examples/track7.cam"; then
  echo "FAIL quarvel: track7.cam was not rewritten"
  failed=1
fi

exit $failed
