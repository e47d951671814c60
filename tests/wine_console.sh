# What the console tests share, sourced by them after they have set $wine:
# a skip (77) when tmux or wine is not there, a scratch folder ($work), and
# a tmux server of the test's own (t), torn down with the folder however the
# test ends.
for tool in tmux "$wine"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
t() { tmux -S "$work/tmux" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 143' INT TERM  # stopped (CTest's timeout): the EXIT trap still cleans up
# A session that outlives every run: a server left with none exits, and a
# run started in that moment would be lost with it.
t new-session -d -s keep "exec sleep 3600"
