#!/usr/bin/env python3
"""`make bench-compare`: the program's release benchmarks beside their peers (bench/peers/,
SciPy and NumPy from Debian's python3-scipy), run alternately on one pinned core. Every pair
gives a ratio peer time / program time (above 1: the program is faster); the median of the
per-pair ratios is printed with the load average of the machine. No figure is typed in: each
ratio comes from the two runs of the pair.

Usage: compare.py BUILD_DIR [PAIRS]"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "peers")
PYTHON = "/usr/bin/python3"  # Debian's, with python3-scipy
CORE = str(os.environ.get("QRX_BENCH_CORE", (os.cpu_count() or 1) - 1))
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def pinned(cmd, env=None):
    full = ["taskset", "-c", CORE] + cmd
    out = subprocess.run(full, capture_output=True, text=True, env=dict(os.environ, **(env or {})))
    if out.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), out.stderr[-2000:]))
    return out.stdout


def program(build, binary, name, metric="time", env=None, extra=()):
    """Seconds of the benchmark `name` (the median of its repetitions when it has them), or a
    counter of it."""
    path = os.path.join(build, "bench", binary)
    text = pinned([path, "--benchmark_filter=^%s(/|$)" % name, "--benchmark_format=json"] + list(extra), env)
    runs = json.loads(text)["benchmarks"]
    runs = [r for r in runs if r.get("aggregate_name", "median") == "median" and
            (r["run_name"] == name or r["run_name"].startswith(name + "/"))]
    if not runs:
        raise RuntimeError("no result for " + name)
    r = runs[0]
    if metric == "time":
        return r["real_time"] * UNIT[r["time_unit"]], r
    return float(r[metric]), r


def peer(script, *args):
    return json.loads(pinned([PYTHON, os.path.join(PEERS, script)] + list(args)).strip().splitlines()[-1])


def pairs(label, count, run_program, run_peer, note="", peer_first=False):
    ratios = []
    for _ in range(count):
        if peer_first:
            theirs = run_peer()
            ours = run_program()
        else:
            ours = run_program()
            theirs = run_peer()
        ratios.append(theirs / ours)
    load = os.getloadavg()[0]
    print("%-46s %8.2fx  (pairs %d, min %.2f, max %.2f, load %.1f)%s" %
          (label, statistics.median(ratios), count, min(ratios), max(ratios), load, note), flush=True)
    return ratios


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("peer time / program time, median of %d alternating pairs on core %s (above 1: the program is faster)"
          % (count, CORE))

    # Circuit impedance, one evaluation of the 60-point Randles spectrum.
    pairs("circuit impedance, Randles, per evaluation", count,
          lambda: program(build, "sim_impedance/bench_sim_impedance", "BM_RandlesSpectrum")[0],
          lambda: peer("circuit.py", "eval")["seconds"])

    # Circuit fits against least_squares on the same model, data and start.
    for case, bench in (("randles", "BM_RandlesFit/1"), ("cpe_warburg", "BM_CpeWarburgFit/1"),
                        ("rc2", "BM_TwoRcFit/1"), ("rc3", "BM_ThreeRcFit/1")):
        objectives = {}

        def ours(bench=bench):
            seconds, r = program(build, "sim_impedance/bench_sim_impedance", bench)
            objectives["program"] = r["objective"]
            return seconds

        def theirs(case=case):
            result = peer("circuit.py", "fit", case)
            objectives["peer"] = result["objective"]
            return result["seconds"]

        ratios = pairs("circuit fit %s vs least_squares" % case, count, ours, theirs)
        print("    objective: program %.7g, least_squares %.7g" % (objectives["program"], objectives["peer"]))

    # CV simulation: the reversible voltammogram.
    pairs("CV simulation, reversible, 2000 points vs NumPy FD", count,
          lambda: program(build, "sim_cv/bench_sim_cv", "BM_ReversibleCv")[1]["median_ms"] * 1e-3,
          lambda: peer("cv.py", "sim")["seconds"])

    # CV fit: the program's time to the residual that SciPy + NumPy end at, on the same curve.
    with tempfile.TemporaryDirectory() as scratch:
        curve = os.path.join(scratch, "cv_fit_curve.csv")
        program(build, "sim_cv/bench_cv_fit", "BM_CvFit/1", env={"QRX_CV_FIT_EXPORT": curve})
        found = {}

        def theirs():
            result = peer("cv.py", "fit", curve)
            found.update(result)
            return result["seconds"]

        def ours():
            seconds, r = program(build, "sim_cv/bench_cv_fit", "BM_CvFit/1",
                                 env={"QRX_CV_FIT_TARGET": repr(found["rms"])})
            found["program_rms"] = r["rms"]
            found["program_seconds"] = seconds
            return r["seconds_to_target"]

        pairs("CV fit to SciPy+NumPy's residual", max(1, count // 2), ours, theirs, peer_first=True)
        print("    least_squares: RMS %.4g in %.2f s, %d evaluations; program: RMS %.4g at its end (%.2f s)" %
              (found["rms"], found["seconds"], found["evaluations"], found["program_rms"], found["program_seconds"]))

    # Processing at 1 Mi points.
    pairs("Savitzky-Golay 25 points, 1 Mi points", count,
          lambda: program(build, "processing/bench_processing", "BM_Smooth/25")[1]["median_ms"] * 1e-3,
          lambda: peer("processing.py", "savgol")["seconds"])
    pairs("FFT spectrum, 1 Mi points", count,
          lambda: program(build, "processing/bench_processing", "BM_FourierSpectrum")[1]["median_ms"] * 1e-3,
          lambda: peer("processing.py", "fft")["seconds"])

    # Text import against numpy.loadtxt on the same 1 Mi-row listing.
    listing = os.path.join(tempfile.gettempdir(), "qrx_bench_text_import.txt")
    pairs("text import, 1 Mi rows vs numpy.loadtxt", max(1, count // 2),
          lambda: program(build, "files/bench_files_text_import", "BM_ImportMillionPointListing",
                          env={"QRX_BENCH_KEEP_LISTING": "1"})[0],
          lambda: peer("loadtxt.py", listing)["seconds"] if os.path.exists(listing) else float("nan"))
    if os.path.exists(listing):
        os.remove(listing)

    # Within the program: .bin open against a raw read of the same file, and the run loop's
    # host time per point against its wire time.
    _, r = program(build, "bin_file/bench_bin_file", "BM_OpenBin/1", extra=["--benchmark_filter=BM_RawRead|BM_OpenBin/1$"])
    print("%-46s %8.2fx  raw read (goal: at most 3)" % (".bin open, warm", r.get("x_raw_read", float("nan"))))
    for name in ("BM_PointPath2ByteValue", "BM_PointPath5ByteSum"):
        _, r = program(build, "run_loop/bench_run_point", name)
        print("%-46s %8.4f of wire time (goal for 2 bytes: 0.02)" % ("run loop " + name[12:], r["wire_ratio"]))


if __name__ == "__main__":
    main()
