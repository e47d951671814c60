#!/bin/bash
# Runs that meet, by hand: many runs of one program on one track at once,
# then a check that nothing a run reported is lost.
#
#   bench/runs_meet_stress.sh BUILD_BIN ROUNDS RUNS [race|tail] [DIR]
#
# Each round makes a fresh folder holding an old t.scr and up to eight info
# files of one track (t.sc_, T.SC_, t.Sc_, ...: one DOS file, each with its
# own text), starts RUNS builds of them at once and waits. Then every build
# that a run reported written, and the old t.scr, must be in some file of
# the folder (t.scr, t.scr.bak, t.scr.orig), and no .oq-*.tmp is left.
#
# `race`: ostrel's last rename held up by strace (delay on renameat2),
# while another file is renamed onto t.scr: that file must survive.
# `tail`: a 200 MB CAM file written in place (at 50 MB, then at 150 MB)
# while quarvel copies its tail: an exit 0 must leave a tail that existed,
# never the second write without the first; "raced" counts the builds
# made over the file as written.
set -u
bin=$1 rounds=$2 runs=$3 mode=${4:-meet} base=${5:-/tmp}
names=(t.sc_ T.SC_ t.Sc_ t.sC_ T.sc_ T.Sc_ T.sC_ t.SC_)
work=$(mktemp -d "$base/oq-stress-XXXXXX")
trap 'rm -rf "$work"' EXIT
info() { printf '1\r\nS: 1 %d 1\r\n' "$1"; }  # one view, one entry
lost=0 left=0 failed=0 ok=0 raced=0 torn=0
# What each text builds, alone.
declare -A built
for i in "${!names[@]}"; do
  mkdir "$work/ref$i" && info $((i + 2)) > "$work/ref$i/t.sc_"
  (cd "$work/ref$i" && "$bin/ostrel" t.sc_ >/dev/null 2>&1)
  built[$i]=$(sha1sum < "$work/ref$i/t.scr" | cut -c1-40)
done
meet() {
  local d=$1
  printf 'old scr' > "$d/t.scr"
  local old; old=$(printf 'old scr' | sha1sum | cut -c1-40)
  local pids=() k
  for ((k = 0; k < runs; k++)); do
    local n=$((k % 8))
    [ -e "$d/${names[$n]}" ] || info $((n + 2)) > "$d/${names[$n]}"
    (cd "$d" && "$bin/ostrel" "${names[$n]}" > "out$k" 2> "err$k"; echo $? > "rc$k") &
    pids+=($!)
  done
  wait "${pids[@]}"
  local have; have=$(cd "$d" && for f in t.scr t.scr.bak t.scr.orig; do
    [ -f "$f" ] && sha1sum < "$f" | cut -c1-40; done)
  grep -q "$old" <<< "$have" || { lost=$((lost + 1)); echo "lost the old t.scr in $d"; }
  for ((k = 0; k < runs; k++)); do
    if [ "$(cat "$d/rc$k")" = 0 ]; then
      ok=$((ok + 1))
      # A run that wrote (not "unchanged") must find its build in a file.
      if ! grep -q unchanged "$d/err$k" && ! grep -q "${built[$((k % 8))]}" <<< "$have"; then
        lost=$((lost + 1)); echo "lost the build of run $k in $d"; cat "$d/err$k"
      fi
    else
      failed=$((failed + 1))
    fi
  done
  ls -a "$d" | grep -q '^\.oq-.*\.tmp$' && { left=$((left + 1)); ls -a "$d"; }
}
race() {
  local d=$1
  printf 'old scr' > "$d/t.scr"; info 2 > "$d/t.sc_"; printf 'theirs' > "$d/theirs"
  # The second renameat2 of a first build is the last rename (the first
  # places t.scr.orig, just after the last look).
  (cd "$d" && strace -f -o /dev/null -e inject=renameat2:delay_enter=300000:when=2 \
      "$bin/ostrel" t.sc_ > out 2> err; echo $? > rc) &
  local pid=$!
  # Once t.scr.orig is placed (the delay holds the last rename), ours onto t.scr.
  while ! [ -e "$d/t.scr.orig" ] && kill -0 $pid 2>/dev/null; do :; done
  mv "$d/theirs" "$d/t.scr"
  wait $pid
  local have; have=$(cd "$d" && cat t.scr t.scr.bak t.scr.orig 2>/dev/null)
  if grep -q theirs <<< "$have"; then raced=$((raced + 1)); else lost=$((lost + 1)); cat "$d/err"; fi
  [ "$(cat "$d/rc")" = 0 ] && ok=$((ok + 1)) || failed=$((failed + 1))
  ls -a "$d" | grep -q '^\.oq-.*\.tmp$' && left=$((left + 1))
}
tail_() {
  local d=$1
  { printf '\0\0\0\0'; head -c $((200 << 20)) /dev/zero; } > "$d/t.cam"
  # One camera: the count and the camera number at their columns, nine fields.
  { printf '%-19s%s\r\n' "NUMBER OF CAMERAS" 1; printf '%-7s%s\r\n' Camera 1
    printf -- '--------\r\n'
    for f in 1 2 3 4 5 6 7 8 9; do printf '%-40s%s\r\n' "  field $f" $((10 + f)); done
  } > "$d/t.ca_"
  # Each 8 MB piece of the copy held up a little, so that the write below
  # comes before, during or after the copy: at a random moment.
  (cd "$d" && strace -f -o /dev/null -e inject=copy_file_range:delay_enter=60000 \
      "$bin/quarvel" t.ca_ > out 2> err; echo $? > rc) &
  local pid=$!
  sleep "$((RANDOM % 2)).$((RANDOM % 10))"
  # The game's save: at 50 MB, then at 150 MB. The file never holds the
  # second without the first: a tail with the second alone never existed.
  printf 'WRITTEN' | dd of="$d/t.cam" bs=1 seek=$((50 << 20)) conv=notrunc status=none
  printf 'WRITTEN' | dd of="$d/t.cam" bs=1 seek=$((150 << 20)) conv=notrunc status=none
  wait $pid
  if [ "$(cat "$d/rc")" = 0 ]; then
    ok=$((ok + 1))
    local size; size=$(stat -c %s "$d/t.cam")
    local first second
    first=$(dd if="$d/t.cam" bs=1 skip=$((size - (200 << 20) + (50 << 20) - 4)) count=7 \
        status=none | tr '\0' '0')
    second=$(dd if="$d/t.cam" bs=1 skip=$((size - (200 << 20) + (150 << 20) - 4)) count=7 \
        status=none | tr '\0' '0')
    if [ "$first" = 0000000 ] && [ "$second" = WRITTEN ]; then
      torn=$((torn + 1))
    fi
    [ "$first" = WRITTEN ] && raced=$((raced + 1))
  else
    failed=$((failed + 1))
    grep -q "changed while it was read" "$d/err" || cat "$d/err"
  fi
  ls -a "$d" | grep -q '^\.oq-.*\.tmp$' && left=$((left + 1))
}
for ((r = 0; r < rounds; r++)); do
  d="$work/r$r"; mkdir "$d"
  case $mode in race) race "$d" ;; tail) tail_ "$d" ;; *) meet "$d" ;; esac
  rm -rf "$d"
done
echo "rounds $rounds, runs $runs, mode $mode: exit 0 $ok, failed $failed, lost $lost," \
     "temporaries left $left, raced files kept $raced, torn tails $torn"
[ $lost = 0 ] && [ $left = 0 ] && [ $torn = 0 ]
