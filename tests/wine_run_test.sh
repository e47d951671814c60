#!/usr/bin/env bash
# Tests cmake/wine-run, the wrapper CTest starts every Windows test program
# through, with a stand-in for wine: a script that fails to start the
# program, silently, a given number of times, and then "runs" it: prints
# what it is told to and ends with the status it is told to.
# Usage: wine_run_test.sh [WRAPPER]
set -euo pipefail
wrapper=${1:-$(dirname "$0")/../cmake/wine-run}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINE_RUN_PAUSE=0

cat >"$work/wine" <<'STAND_IN'
#!/usr/bin/env bash
starts=$(($(cat "$STARTS") + 1))
echo "$starts" >"$STARTS"
[ "$starts" -le "$FAILS" ] && exit 53
# What the Wine server does: live on, holding the program's stdout and stderr.
[ "${HOLD:-}" ] && { sleep 30 & echo $! >"$HOLD"; }
case $OUT in
  ARGUMENTS) printf '%s|' "$@" ;;
  STDIN) cat ;;
  *) printf "$OUT" ;;
esac
printf "$ERR" >&2
exit "$STATUS"
STAND_IN
chmod +x "$work/wine"

failed=0
# check NAME FAILS OUT ERR STATUS  EXPECTED_STATUS EXPECTED_STARTS EXPECTED_OUT EXPECTED_ERR [ARGUMENT...]
# OUT, ERR and the expected output are printf formats; an expected stderr
# that starts with '~' is a pattern its one line must match.
check() {
  local name=$1 expectedStatus=$6 expectedStarts=$7 expectedOut=$8 expectedErr=$9
  export FAILS=$2 OUT=$3 ERR=$4 STATUS=$5 STARTS="$work/starts"
  shift 9
  echo 0 >"$STARTS"
  local status=0
  echo input | timeout 10 "$wrapper" "$work/wine" program.exe "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  local problems=()
  [ "$status" -eq "$expectedStatus" ] || problems+=("status $status, not $expectedStatus")
  [ "$(cat "$STARTS")" -eq "$expectedStarts" ] ||
    problems+=("started $(cat "$STARTS") times, not $expectedStarts")
  printf "$expectedOut" | cmp -s - "$work/out" || problems+=("stdout: $(od -c "$work/out")")
  if [[ $expectedErr == '~'* ]]; then
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q -- "${expectedErr#\~}" "$work/err" ||
      problems+=("stderr: $(cat "$work/err")")
  else
    printf "$expectedErr" | cmp -s - "$work/err" || problems+=("stderr: $(od -c "$work/err")")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: ${problems[*]}"
    failed=1
  fi
}

check started_at_once 0 '[ RUN      ] T.a\n' '' 0 0 1 '[ RUN      ] T.a\n' ''
check tried_again_until_wine_starts_it 2 'listing\n' '' 0 0 3 'listing\n' ''
check a_failing_program_that_printed_is_not_tried_again 0 'out' 'err\r\n' 1 1 1 'out' 'err\r\n'
check stderr_alone_tells_a_start 0 '' 'x' 3 3 1 '' 'x'
check a_silent_success_is_not_tried_again 0 '' '' 0 0 1 '' ''
check a_program_wine_never_starts_is_named 99 '' '' 0 53 4 '' \
  '~^wine-run: Wine failed to start program.exe: status 53 and no output, 4 times$'
check the_arguments_pass_unchanged 1 ARGUMENTS '' 0 0 2 'program.exe|a b||--gtest_filter=*.x|' '' \
  'a b' '' '--gtest_filter=*.x'
check stdin_passes_on 0 STDIN '' 0 0 1 'input\n' ''
HOLD="$work/held" check ends_with_the_program_not_with_what_it_started 0 'x' '' 0 0 1 'x' ''
kill "$(cat "$work/held")"
exit "$failed"
