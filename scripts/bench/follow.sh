#!/usr/bin/env bash
# follow.sh [SIZE_MB] [SECONDS]: how followers of a growing log keep up.
# A writer appends a time-stamped line every 10 ms to a log of SIZE_MB
# (default 1024) for SECONDS (default 10); each follower (tail -f, less +F
# with and without line numbers, and any command given in KVFD_FOLLOWERS,
# one per line, with FILE standing for the log) runs alone, in a pseudo-
# terminal of 80x24, on a fresh copy of the same log. The table gives the
# seconds each one took to reach the log's end (a marker line appended at
# its start shows), then, from there on, its CPU (per cent of one core,
# from /proc over the run) and the lag from a line's write to its
# appearance in the follower's output (median and 95th percentile, ms),
# side by side in one run. When the tree is built and Xvfb is there,
# `kvfd view --follow` runs too, under a private Xvfb, its lines read from
# the status lines of its transcript (the last line in view, as it shows it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mb=${1:-1024}
seconds=${2:-10}
dir=${KVFD_BENCH_DIR:-${TMPDIR:-/tmp}/kvfd_bench_$(id -u)}
mkdir -p "$dir"
base="$dir/follow_base_${size_mb}m.log"
if [ ! -s "$base" ]; then
  echo "follow.sh: writing $base" >&2
  # Numbered lines of 93 bytes, the same every time, whole lines only.
  # (seq is cut off by head: its broken pipe is expected.)
  { seq -f "%012g the quick brown fox jumps over the lazy dog while the log keeps on growing line" 1 100000000 ||
      true; } | head -n "$((size_mb * 1048576 / 93))" >"$base.part"
  mv "$base.part" "$base"
fi

followers=("tail -n 1 -f FILE" "less +F FILE" "less -n +F FILE")  # -n: no line numbers, as for a large log
viewer=${KVFD_BIN:-$root/build/bin/kvfd}
if [ -x "$viewer" ] && command -v Xvfb >/dev/null; then
  followers+=("$viewer view FILE --follow --transcript /dev/stdout")
fi
base_lines=$(wc -l <"$base")
if [ -n "${KVFD_FOLLOWERS:-}" ]; then
  while IFS= read -r line; do [ -n "$line" ] && followers+=("$line"); done <<<"$KVFD_FOLLOWERS"
fi

printf '%-40s %10s %8s %12s %12s %8s\n' follower "to end s" "cpu %" "lag p50 ms" "lag p95 ms" seen
for follower in "${followers[@]}"; do
  log="$dir/follow.log"
  cp --reflink=auto "$base" "$log"
  cat "$log" >/dev/null  # page-cached, as a log being written is
  /usr/bin/python3 - "$log" "$seconds" "$follower" "$base_lines" <<'PY'
import fcntl, os, pty, re, select, statistics, struct, subprocess, sys, termios, time

log, seconds, follower, base_lines = sys.argv[1], float(sys.argv[2]), sys.argv[3], int(sys.argv[4])
argv = follower.replace("FILE", log).split()
# The viewer draws pixels: its transcript's status lines say which lines it shows.
viewer = len(argv) > 1 and argv[1] == "view"
xvfb = None
if viewer:
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        display += os.read(read_end, 16)
    os.environ["DISPLAY"] = ":" + display.decode().strip()
clock = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / clock

# Every follower gets a terminal: less needs one, and tail then writes at once.
pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    os.environ["TERM"] = "xterm"
    os.environ["LESS"] = ""
    os.execvp(argv[0], argv)
os.set_blocking(master, False)

tail = b""  # the end of the output so far: a line may arrive in two reads
MARKER = 999999999  # the marker line's number, past any line's

def drain(until, seen, sent):
    global tail
    while time.monotonic() < until:
        ready, _, _ = select.select([master], [], [], max(0.0, until - time.monotonic()))
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except (BlockingIOError, OSError):
            continue
        now = time.monotonic()
        # less marks a character in the last column with " \\b".
        tail = (tail + chunk).replace(b" \x08", b"")[-65536:]
        if viewer:
            # Line base_lines + 1 is the marker, then the appended lines in order.
            for last in re.findall(rb"Lines \d+-(\d+) of", tail):
                shown = int(last) - base_lines - 1
                if shown >= 0 and MARKER in sent and MARKER not in seen:
                    seen[MARKER] = now - sent[MARKER]
                for n in range(max(shown, 0)):
                    if n in sent and n not in seen:
                        seen[n] = now - sent[n]
        for stamp in re.findall(rb"STAMP(\d+)END", tail):
            n = int(stamp)
            if n in sent and n not in seen:
                seen[n] = now - sent[n]
        tail = tail[-64:]

# Measure from when the follower has reached the log's end: a marker line
# appended now must show first (less +F reads all of the log on its way).
seen, sent = {}, {}
ready = MARKER
sent[ready] = time.monotonic()
with open(log, "ab", buffering=0) as out:
    out.write(b"caught up STAMP%dEND\n" % ready)
deadline = time.monotonic() + 600
while ready not in seen and time.monotonic() < deadline:
    drain(time.monotonic() + 0.1, seen, sent)
catch_up = seen.pop(ready, float("nan"))
sent.pop(ready)
start_cpu = cpu_seconds(pid)
start = time.monotonic()
with open(log, "ab", buffering=0) as out:
    n = 0
    next_write = start
    while next_write < start + seconds:
        drain(next_write, seen, sent)
        sent[n] = time.monotonic()
        out.write(b"appended line STAMP%dEND of the growing log\n" % n)
        n += 1
        next_write += 0.010
drain(time.monotonic() + 0.5, seen, sent)
elapsed = time.monotonic() - start
cpu = (cpu_seconds(pid) - start_cpu) / elapsed * 100
os.kill(pid, 15)
os.waitpid(pid, 0)
if xvfb:
    xvfb.terminate()
    xvfb.wait()
name = "kvfd view --follow" if viewer else follower
lags = sorted(v * 1000 for v in seen.values())
p50 = statistics.median(lags) if lags else float("nan")
p95 = lags[int(len(lags) * 0.95) - 1] if lags else float("nan")
print(f"{name:<40} {catch_up:10.2f} {cpu:8.2f} {p50:12.2f} {p95:12.2f} {len(seen):4d}/{len(sent)}")
PY
  rm -f "$log"
done
