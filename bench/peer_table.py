#!/usr/bin/env python3
"""The reader and the writer beside the peer readers, in one table.

    peer_table.py --ours DIR --peers DIR --scratch DIR [--runs N] [--timeout S]
                  LABEL=FILE ...

LABEL is KIND-SIZE (mesh-100MB, normals-10MB, shapes-1MB); FILE the generated
file.  Every figure comes from a fresh process: our hps_read_once (default
threads, then HPS_VRML_THREADS=1), VTK's vtk_read, Coin3D's coin_read
--no-count, and the two floors `wc -l` and num_scan; then the writes of
hps_read_once --write and coin_read --write into SCRATCH.  Prints the
machine, the table, and the targets as ratios, each met or not met, in
Markdown.  See bench/README.md for the columns and the rules of the runs.
Uses the standard library only.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

LONG_RUN_S = 10.0  # a run longer than this is not repeated
SHORT_RUN_S = 0.5  # while runs are shorter than this, there are more of them
SHORT_RUNS_FACTOR = 3
THREADS_VAR = "HPS_VRML_THREADS"
KINDS = ("mesh", "normals", "shapes")
LINEAR_LIMIT = 1.5  # time per MB at 100 MB against 10 MB


# ---- One run of one command ------------------------------------------------

class Run:
    """Exit, wall time, peak resident bytes and the key=value pairs printed."""

    def __init__(self, status, wall_s, rss_bytes, pairs):
        self.status = status  # "ok", "timeout" or "failed"
        self.wall_s = wall_s
        self.rss_bytes = rss_bytes
        self.pairs = pairs


def parse_pairs(text):
    """key=value words of a probe's output, values as text."""
    return dict(re.findall(r"(\w+)=(\S+)", text))


def run_once(cmd, env, timeout_s):
    """Runs cmd in a fresh process under GNU time, which reports its peak
    resident size: the rusage of a child of this interpreter would start
    from the interpreter's own size, which an exec does not reset."""
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile() as peak:
        timed = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd
        started = time.perf_counter()
        proc = subprocess.Popen(timed, stdout=out, stderr=subprocess.DEVNULL, env=env,
                                start_new_session=True)
        try:
            proc.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)  # time and the command it runs
            proc.wait()
            return Run("timeout", time.perf_counter() - started, None, {})
        wall = time.perf_counter() - started
        out.seek(0)
        pairs = parse_pairs(out.read().decode("utf-8", "replace"))
        kib = peak.read().decode().split()
    # GNU time reports a failed command on a line of its own before the figure.
    if proc.returncode != 0 or not kib or not kib[-1].isdigit():
        return Run("failed", wall, None, pairs)
    return Run("ok", wall, int(kib[-1]) * 1024, pairs)


# ---- Measurements: the best of a few runs -----------------------------------

class Measure:
    """Best time (or best rate) and largest peak memory of the runs."""

    def __init__(self, status, value=None, rss_bytes=None, runs=0):
        self.status = status  # "ok", "timeout", "failed", "missing"
        self.value = value  # seconds, or bytes per second for writes
        self.rss_bytes = rss_bytes
        self.runs = runs

    def ok(self):
        return self.status == "ok"


def measure(cmd, env, opts, figure, better):
    """Runs cmd opts.runs times, SHORT_RUNS_FACTOR times as often while every
    run is shorter than SHORT_RUN_S (the noise of a shared machine weighs most
    on short runs, and they cost little), once when a run takes longer than
    LONG_RUN_S; no more after a timeout or a failure.  figure(run) is the
    run's number, better picks the best of two."""
    best, rss, runs, wanted = None, None, 0, opts.runs * SHORT_RUNS_FACTOR
    while runs < wanted:
        run = run_once(cmd, env, opts.timeout)
        runs += 1
        if run.status != "ok":
            return Measure(run.status, runs=runs)
        value = figure(run)
        if value is None:
            return Measure("failed", runs=runs)
        best = value if best is None else better(best, value)
        rss = run.rss_bytes if rss is None else max(rss, run.rss_bytes)
        if run.wall_s > LONG_RUN_S:
            break
        if run.wall_s >= SHORT_RUN_S:
            wanted = opts.runs
    return Measure("ok", best, rss, runs)


def pair_seconds(key, scale=1.0):
    def figure(run):
        return float(run.pairs[key]) * scale if key in run.pairs else None
    return figure


def wall_seconds(run):
    return run.wall_s


def write_rate(time_key, scale, out_path, bytes_key=None):
    """Output bytes per second of a write into out_path."""
    def figure(run):
        seconds = pair_seconds(time_key, scale)(run)
        if bytes_key:
            size = float(run.pairs.get(bytes_key, -1))
        else:
            size = os.path.getsize(out_path) if os.path.exists(out_path) else -1
        if not seconds or seconds <= 0 or size <= 0:
            return None
        return size / seconds
    return figure


def env_threads(value):
    env = dict(os.environ)
    env.pop(THREADS_VAR, None)
    if value is not None:
        env[THREADS_VAR] = value
    return env


def measure_file(path, opts):
    """Every reader and writer on one file: name -> Measure."""
    ours = os.path.join(opts.ours, "hps_read_once")
    coin = os.path.join(opts.peers, "coin_read")
    vtk = os.path.join(opts.peers, "vtk_read")
    scan = os.path.join(opts.peers, "num_scan")
    out = os.path.join(opts.scratch, "peer-table.written.wrl")
    default, single = env_threads(None), env_threads("1")
    plan = [
        ("ours", [ours, path], default, pair_seconds("read_s"), min),
        ("ours1", [ours, path], single, pair_seconds("read_s"), min),
        ("vtk", [vtk, path], default, pair_seconds("read_ms", 1e-3), min),
        ("coin", [coin, path, "--no-count"], default, pair_seconds("read_ms", 1e-3), min),
        ("wc", ["wc", "-l", path], default, wall_seconds, min),
        ("num_scan", [scan, path], default, wall_seconds, min),
        ("ours_write", [ours, path, "--write", out], default,
         write_rate("write_s", 1.0, out, "write_bytes"), max),
        ("coin_write", [coin, path, "--no-count", "--write", out], default,
         write_rate("write_ms", 1e-3, out), max),
    ]
    results = {}
    for name, cmd, env, figure, better in plan:
        if not os.access(cmd[0], os.X_OK) and os.sep in cmd[0]:
            results[name] = Measure("missing")
            continue
        remove(out)  # a writer's rate is never taken from another's output
        results[name] = measure(cmd, env, opts, figure, better)
        shown = describe(results[name], opts, rate=name.endswith("_write"))
        print(f"  {name}: {shown}", file=sys.stderr, flush=True)
    remove(out)
    return results


def remove(path):
    if os.path.exists(path):
        os.remove(path)


# ---- Formatting ---------------------------------------------------------------

def fmt_seconds(s):
    if s < 0.1:
        return f"{s * 1e3:.1f} ms"
    if s < 10:
        return f"{s:.3f} s"
    return f"{s:.1f} s"


def fmt_mb(nbytes):
    return f"{nbytes / 1e6:.0f} MB" if nbytes >= 1e7 else f"{nbytes / 1e6:.1f} MB"


def describe(m, opts, rate=False):
    if m.status == "timeout":
        return f"> {opts.timeout:g} s"
    if m.status != "ok":
        return m.status
    if rate:
        return f"{m.value / 1e6:.1f} MB/s"
    return f"{fmt_seconds(m.value)}, {fmt_mb(m.rss_bytes)}"


def fmt_ratio(value, bound=False):
    return ("> " if bound else "") + (f"{value:.2f}×" if value < 10 else f"{value:.1f}×")


def verdict(met):
    return "met" if met else "not met"


# ---- Targets ------------------------------------------------------------------

def speedup(peer, ours, target, opts):
    """Peer time / our time; a peer's timeout gives a lower bound."""
    if not ours.ok():
        return "n/a"
    if peer.status == "timeout":
        low = opts.timeout / ours.value
        known = verdict(True) if low >= target else "undecided (the peer timed out)"
        return f"{fmt_ratio(low, True)} {known}"
    if not peer.ok():
        return "n/a"
    ratio = peer.value / ours.value
    return f"{fmt_ratio(ratio)} {verdict(ratio >= target)}"


def memory_share(ours, peer, limit):
    if not (ours.ok() and peer.ok()):
        return "n/a"
    ratio = ours.rss_bytes / peer.rss_bytes
    return f"{fmt_ratio(ratio)} {verdict(ratio <= limit)}"


def rate_ratio(ours, peer, target):
    if not (ours.ok() and peer.ok()):
        return "n/a"
    ratio = ours.value / peer.value
    return f"{fmt_ratio(ratio)} {verdict(ratio >= target)}"


def per_mb(m, mb, rate=False):
    """Milliseconds per MB: of input for a read, of output for a write."""
    if not m.ok():
        return None
    return 1e3 / (m.value / 1e6) if rate else 1e3 * m.value / mb


def target_rows(table, sizes, opts):
    """(target, {size: cell}) rows, for our default read and the single-threaded one."""
    rows = []

    def row(kind, name, cell):
        if kind in table:
            rows.append((name, {s: cell(r) for s, r in table[kind].items()}))

    for reader, note in (("ours", ""), ("ours1", ", 1 thread")):
        row("mesh", f"mesh read ≥ 8× VTK{note}",
            lambda r, reader=reader: speedup(r["vtk"], r[reader], 8, opts))
        row("normals", f"normals read ≥ 6× VTK{note}",
            lambda r, reader=reader: speedup(r["vtk"], r[reader], 6, opts))
        row("shapes", f"shapes read ≥ 20× Coin3D read{note}",
            lambda r, reader=reader: speedup(r["coin"], r[reader], 20, opts))
        row("normals", f"normals peak memory ≤ 0.8× VTK{note}",
            lambda r, reader=reader: memory_share(r[reader], r["vtk"], 0.8))
    row("mesh", "mesh write ≥ 5× Coin3D MB/s",
        lambda r: rate_ratio(r["ours_write"], r["coin_write"], 5))
    return rows


def linear_rows(table, sizes, mbs):
    """Time per MB at each size; at 100 MB against 10 MB, within LINEAR_LIMIT."""
    rows = []
    for kind in KINDS:
        if kind not in table:
            continue
        for reader, what in (("ours", "read"), ("ours1", "read, 1 thread"),
                             ("ours_write", "write")):
            rate = reader == "ours_write"
            cost = {s: per_mb(table[kind][s][reader], mbs[kind][s], rate)
                    for s in sizes if s in table[kind]}
            cells = {s: f"{c:.2f} ms/MB" for s, c in cost.items() if c is not None}
            if cost.get(100) and cost.get(10):
                ratio = cost[100] / cost[10]
                cells[100] += f" → {fmt_ratio(ratio)} {verdict(ratio <= LINEAR_LIMIT)}"
            rows.append((f"{kind} {what}: ms/MB at 100 MB ≤ {LINEAR_LIMIT}× at 10 MB", cells))
    return rows


# ---- The report ---------------------------------------------------------------

def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def library_reads_threads(ours_dir):
    """Whether the built library names the thread variable at all."""
    for name in ("libhpsVRML40.so", "../libhpsVRML40.so"):
        path = os.path.join(ours_dir, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                return "yes" if THREADS_VAR.encode() in f.read() else "no"
    return "unknown"


def print_header(opts):
    load = os.getloadavg()
    print("## hpsVRML40 beside the peer readers\n")
    print(f"- machine: {cpu_model()}, nproc {os.cpu_count()}, "
          f"load average {load[0]:.1f} at the start")
    print(f"- threads: `ours` runs with {THREADS_VAR} unset (the library's default), "
          f"`ours, 1 thread` with {THREADS_VAR}=1; the library reads the variable: "
          f"{library_reads_threads(opts.ours)}")
    print(f"- each figure: best of {opts.runs} runs in fresh processes "
          f"({opts.runs * SHORT_RUNS_FACTOR} while the runs take under {SHORT_RUN_S:g} s, "
          f"one when a run takes over {LONG_RUN_S:g} s), peak memory the largest of "
          f"those runs; timeout {opts.timeout:g} s per run\n")


def print_table(table, sizes, mbs, opts):
    heads = ["file", "MB", "ours", "ours, 1 thread", "VTK", "Coin3D read", "wc -l",
             "num_scan", "write ours", "write Coin3D"]
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for kind in KINDS:
        for size in sizes:
            if size not in table.get(kind, {}):
                continue
            r = table[kind][size]
            cells = [f"{kind}-{size}MB", f"{mbs[kind][size]:.1f}"]
            cells += [describe(r[k], opts) for k in ("ours", "ours1", "vtk", "coin", "wc", "num_scan")]
            cells += [describe(r[k], opts, rate=True) for k in ("ours_write", "coin_write")]
            print("| " + " | ".join(cells) + " |")
    print()


def print_targets(rows, sizes):
    print("| target | " + " | ".join(f"{s} MB" for s in sizes) + " |")
    print("|---|" + "---|" * len(sizes))
    for name, cells in rows:
        print(f"| {name} | " + " | ".join(cells.get(s, "") for s in sizes) + " |")
    print()


def parse_label(label):
    m = re.fullmatch(r"(\w+)-(\d+)MB", label)
    if not m or m.group(1) not in KINDS:
        raise SystemExit(f"peer_table.py: label {label!r} is not KIND-SIZEMB of {KINDS}")
    return m.group(1), int(m.group(2))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--ours", required=True, help="directory of hps_read_once")
    ap.add_argument("--peers", required=True, help="directory of coin_read, vtk_read, num_scan")
    ap.add_argument("--scratch", required=True, help="where the writes go")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("files", nargs="+", metavar="LABEL=FILE")
    opts = ap.parse_args()

    started = time.monotonic()
    table, mbs = {}, {}
    for item in opts.files:
        label, path = item.split("=", 1)
        kind, size = parse_label(label)
        print(f"== {label}", file=sys.stderr, flush=True)
        mbs.setdefault(kind, {})[size] = os.path.getsize(path) / 1e6
        table.setdefault(kind, {})[size] = measure_file(path, opts)
    sizes = sorted({s for k in table for s in table[k]})

    print_header(opts)
    print_table(table, sizes, mbs, opts)
    print("Targets: our read against the peer's (peer time / our time), our peak memory "
          "against VTK's, our write rate against Coin3D's, and the cost per MB:\n")
    print_targets(target_rows(table, sizes, opts) + linear_rows(table, sizes, mbs), sizes)
    print(f"(measured in {time.monotonic() - started:.0f} s)")


if __name__ == "__main__":
    main()
