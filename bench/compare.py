#!/usr/bin/env python3
"""`make bench-compare`: the program's release benchmarks beside their peers (bench/peers/,
SciPy and NumPy from Debian's python3-scipy). Each pairing runs the program's benchmark and the
peer script alternately, each in a process of its own pinned to one core, `PAIRS` times over
the same work. The program's time is what its benchmark reports: the mean time of its
iterations in one process, or the median it counts itself where it has one. A peer does its
work once to warm up and reports the median of the next five calls in the same process; the
peers run with the allocator limits the program sets up for itself (PEER_ENV;
src/platform/memory/allocator.h), so a repeated call reuses the pages of the previous one as
the program's iterations reuse theirs. Two pairings are the exception, both sides writing
into fresh memory of 4 KiB pages (transparent huge pages off on both sides), as the program's
commands do: the longest .bin open (the program opens it in a fresh child process for each of
its five runs, the peer reads it into a new array for each of its calls) and the text import
(each import of the program starts as a program's first, into a new record's fresh arrays; the
peer gives its last result and the heap's free memory back to the system before each call).
Those pairings print the pages each side faulted in and what one fresh page costs in the run. A pairing prints the median of the per-pair ratios
peer time / program time (above 1: the program is faster) with their least and largest and the
load average, then each side's median time and the accuracy of its last run. The fits are timed
to the same residual on both sides: the larger of the two final ones, which both reach. No
figure is typed in: each comes from the runs of the pairing.

Usage: compare.py BUILD_DIR [PAIRS]
QRX_BENCH_ONLY names the parts to run, comma-separated (circuit, fits, cv, cvfit, processing,
import, bin, runloop); unset, all run."""
import json
import os
import statistics
import subprocess
import sys
import tempfile

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "peers")
sys.path.insert(0, PEERS)
import processing  # noqa: E402  (the peers' points, for the references)

PYTHON = "/usr/bin/python3"  # Debian's, with python3-scipy
CORE = str(os.environ.get("QRX_BENCH_CORE", max(os.sched_getaffinity(0))))
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
# The program's own allocator limits (src/platform/memory/allocator.h): blocks up to 32 MiB
# from the heap, up to 64 MiB of freed heap kept, so the peers' repeated calls reuse warm
# pages as the program's do.
PEER_ENV = {"MALLOC_MMAP_THRESHOLD_": str(32 << 20), "MALLOC_TRIM_THRESHOLD_": str(64 << 20)}
# Accuracy that the CV simulation must reach on both sides: the cathodic peak current within
# 0.1 % of Randles-Sevcik and the peak separation within 0.5 mV of 57 mV.
CV_IP_PCT, CV_DEP_MV, CV_DEP_TOL_MV = 0.1, 57.0, 0.5


def pinned(cmd, env=None):
    full = ["taskset", "-c", CORE] + cmd
    out = subprocess.run(full, capture_output=True, text=True, env=dict(os.environ, **(env or {})))
    if out.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), out.stderr[-2000:]))
    return out.stdout


def program(build, binary, name, env=None, extra=()):
    """The run of the benchmark `name` (its median when it has repetitions)."""
    path = os.path.join(build, "bench", binary)
    text = pinned([path, "--benchmark_filter=^%s(/|$)" % name, "--benchmark_format=json"] + list(extra), env)
    runs = json.loads(text)["benchmarks"]
    runs = [r for r in runs if r.get("aggregate_name", "median") == "median" and
            (r["run_name"] == name or r["run_name"].startswith(name + "/"))]
    if not runs:
        raise RuntimeError("no result for " + name)
    return runs[0]


def seconds(run):
    return run["real_time"] * UNIT[run["time_unit"]]


def peer(script, *args):
    out = pinned([PYTHON, os.path.join(PEERS, script)] + [str(a) for a in args], PEER_ENV)
    return json.loads(out.strip().splitlines()[-1])


def show_time(s):
    if s is None:
        return "never"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= scale:
            return "%.3g %s" % (s / scale, unit)
    return "%.3g ns" % (s / 1e-9)


def pairs(label, count, run_program, run_peer, peer_first=False, accurate=None):
    """Runs the two sides alternately `count` times; each run gives (seconds, accuracy text).
    Prints the median ratio with both sides' median time and last accuracy. With `accurate`
    (a run -> bool), a pair gives a ratio only when both of its runs meet the accuracy."""
    ratios, ours, theirs = [], [], []
    missed = False
    for _ in range(count):
        if peer_first:
            p = run_peer()
            o = run_program()
        else:
            o = run_program()
            p = run_peer()
        ours.append(o)
        theirs.append(p)
        if accurate and not (accurate(o) and accurate(p)):
            missed = True
        elif o[0] and p[0]:
            ratios.append(p[0] / o[0])
    load = os.getloadavg()[0]
    if ratios:
        print("%-52s %8.2fx  (pairs %d, min %.2f, max %.2f, load %.1f)" %
              (label, statistics.median(ratios), len(ratios), min(ratios), max(ratios), load), flush=True)
    elif missed:
        print("%-52s no ratio (a side misses the accuracy target; load %.1f)" % (label, load), flush=True)
    else:
        print("%-52s      n/a  (a side never did the work; load %.1f)" % (label, load), flush=True)
    for side, runs in (("program", ours), ("peer", theirs)):
        times = [r[0] for r in runs if r[0]]
        print("    %-9s %10s   %s" % (side, show_time(statistics.median(times)) if times else "never", runs[-1][1]),
              flush=True)
    return ratios


def savgol_reference(y, window=25, order=2):
    """Least-squares polynomial smoothing in double: the centre of every full window, the first
    and last half-window on the polynomial of the first and last full window."""
    m = window // 2
    v = numpy.vander(numpy.arange(-m, m + 1, dtype=float), order + 1, increasing=True)
    hat = v @ numpy.linalg.pinv(v)  # row t: the fitted value at t of the window's points
    out = numpy.empty(len(y))
    out[m:len(y) - m] = numpy.convolve(y, hat[m][::-1], mode="valid")
    out[:m] = hat[:m] @ y[:window]
    out[len(y) - m:] = hat[m + 1:] @ y[len(y) - window:]
    return out


def relative_error(values, reference):
    values = numpy.asarray(values, dtype=float)
    return float(numpy.max(numpy.abs(values - reference)) / numpy.max(numpy.abs(reference)))


def wanted(part):
    only = os.environ.get("QRX_BENCH_ONLY", "")
    return not only or part in only.split(",")


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("peer time / program time, median of %d alternating pairs on core %s (above 1: the program is faster);"
          % (count, CORE))
    print("each side: its median time over the pairs (the program's: what its benchmark reports), "
          "then the accuracy of its last run")

    # Circuit impedance, one evaluation of the 60-point Randles spectrum in single precision.
    def circuit_ours():
        r = program(build, "sim_impedance/bench_sim_impedance", "BM_RandlesSpectrum")
        return seconds(r), "largest deviation from the closed form %.2g of |Z|" % r["max_rel_error"]

    def circuit_theirs():
        r = peer("circuit.py", "eval")
        return r["seconds"], "largest deviation from the closed form %.2g of |Z| (%s)" % (r["max_rel_error"], r["dtype"])

    if wanted("circuit"):
        pairs("circuit impedance, Randles, per evaluation", count, circuit_ours, circuit_theirs)

    # Circuit fits against least_squares on the same model, data and start, each timed to the
    # larger of the two final error sums.
    fits = (("randles", "BM_RandlesFit/1"), ("cpe_warburg", "BM_CpeWarburgFit/1"), ("rc2", "BM_TwoRcFit/1"),
            ("rc3", "BM_ThreeRcFit/1"))
    for case, bench in fits if wanted("fits") else ():
        ours_final = program(build, "sim_impedance/bench_sim_impedance", bench)["best_error"]
        theirs_final = peer("circuit.py", "fit", case)["objective"]
        target = max(ours_final, theirs_final) * (1 + 1e-6)

        def ours(bench=bench, target=target, final=ours_final):
            r = program(build, "sim_impedance/bench_sim_impedance", bench, env={"QRX_IMP_FIT_TARGET": repr(target)})
            return r["seconds_to_target"] or None, "error sum at its end %.7g" % final

        def theirs(case=case, target=target, final=theirs_final):
            r = peer("circuit.py", "fit", case, repr(target))
            return r["seconds_to_target"], "error sum at its end %.7g" % final

        pairs("fit %s vs least_squares (exact Jacobian), to error sum %.6g" % (case, target), count, ours, theirs)

    # CV simulation: the reversible voltammogram, both sides within the same accuracy targets.
    def within(ip, dep):
        ok = abs(ip) <= CV_IP_PCT and abs(dep - CV_DEP_MV) <= CV_DEP_TOL_MV
        return "ip %+.3f %% of Randles-Sevcik, dEp %.2f mV (%s)" % (ip, dep, "within targets" if ok else "MISSES targets")

    def cv_met(run):
        return "(within targets)" in run[1]

    def cv_ours():
        r = program(build, "sim_cv/bench_sim_cv", "BM_ReversibleCv")
        return r["median_ms"] * 1e-3, within(r["ip_vs_RS_%"], r["dEp_mV"])

    def cv_theirs():
        r = peer("cv.py", "sim")
        return r["seconds"], within(r["ip_vs_RS_pct"], r["dEp_mV"]) + ", %d nodes" % r["nodes"]

    def cv_bdf2():
        r = peer("cv.py", "sim", "bdf2")
        return r["seconds"], within(r["ip_vs_RS_pct"], r["dEp_mV"]) + ", %d nodes" % r["nodes"]

    if wanted("cv"):
        print("CV targets: ip within %.1f %% of Randles-Sevcik, dEp within %.1f mV of %.0f mV" %
              (CV_IP_PCT, CV_DEP_TOL_MV, CV_DEP_MV))
        # A time ratio is only printed where both sides meet the targets; each side's dEp is
        # printed as its run measured it. The peer's backward Euler is printed beside, without
        # a ratio.
        pairs("CV simulation, reversible, 2000 points vs NumPy FD BDF2", count, cv_ours, cv_bdf2, accurate=cv_met)
        r = peer("cv.py", "sim")
        print("    %-9s %10s   %s" % ("peer BE", show_time(r["seconds"]), within(r["ip_vs_RS_pct"], r["dEp_mV"])),
              flush=True)

    if wanted("cvfit"):
        cv_fit(build, count)
    if wanted("processing"):
        processing_pairs(build, count)
    if wanted("import"):
        text_import(build, count)
    if wanted("bin"):
        bin_open(build, count)
    if wanted("runloop"):
        run_loop(build)


# The CV fit's curve is the program's own simulation of the true values (tests/support/
# cv_fit_curves.h) with Gaussian noise of this standard deviation added (relative to its largest
# current, from a fixed seed): the noise keeps either side's model from fitting it exactly.
CV_FIT_NOISE = "0.01"


def cv_fit(build, count):
    """CV fit on the same noisy curve, each side timed to the larger of the two final RMS errors."""
    with tempfile.TemporaryDirectory() as scratch:
        curve = os.path.join(scratch, "cv_fit_curve.csv")
        first = program(build, "sim_cv/bench_cv_fit", "BM_CvFit/1",
                        env={"QRX_CV_FIT_EXPORT": curve, "QRX_CV_FIT_NOISE": CV_FIT_NOISE})
        theirs_first = peer("cv.py", "fit", curve)
        target = max(first["rms"], theirs_first["rms"]) * (1 + 1e-6)

        def ours():
            r = program(build, "sim_cv/bench_cv_fit", "BM_CvFit/1",
                        env={"QRX_CV_FIT_TARGET": repr(target), "QRX_CV_FIT_NOISE": CV_FIT_NOISE},
                        extra=["--benchmark_repetitions=3"])
            return r["seconds_to_target"], "RMS %.4g at its end (%.3g s, %d evaluations)" % (
                r["rms"], r["seconds"], r["evaluations"])

        def theirs():
            r = peer("cv.py", "fit", curve, repr(target))
            return r["seconds_to_target"], "RMS %.4g at its end (%.3g s, %d evaluations)" % (
                r["rms"], r["seconds"], r["evaluations"])

        pairs("CV fit of a noisy curve vs least_squares + NumPy FD, to RMS %.4g" % target, max(1, count // 2), ours,
              theirs, peer_first=True)


def processing_pairs(build, count):
    """Processing at 1 Mi single-precision points, each result held against a reference in
    double."""
    y = processing.points().astype(float)
    references = {"savgol": savgol_reference(y),
                  "fft": numpy.abs(numpy.fft.rfft(y)) / len(y)}
    with tempfile.TemporaryDirectory() as scratch:
        for label, bench, exported, mode in (
                ("Savitzky-Golay 25 points, 1 Mi points", "BM_Smooth/25", "smooth25.f32", "savgol"),
                ("FFT spectrum, 1 Mi points", "BM_FourierSpectrum", "spectrum.f32", "fft")):
            ref = references[mode]
            measure = "largest deviation from double precision %.2g of the largest value"

            def ours(bench=bench, exported=exported, ref=ref):
                r = program(build, "processing/bench_processing", bench, env={"QRX_BENCH_EXPORT_DIR": scratch})
                values = numpy.fromfile(os.path.join(scratch, exported), dtype=numpy.float32)[:len(ref)]
                return r["median_ms"] * 1e-3, measure % relative_error(values, ref)

            def theirs(mode=mode, ref=ref):
                out = os.path.join(scratch, mode + ".npy")
                r = peer("processing.py", mode, out)
                return r["seconds"], measure % relative_error(numpy.load(out), ref) + " (%s)" % r["dtype"]

            pairs(label, count, ours, theirs)


def text_import(build, count):
    """Text import against numpy.loadtxt on the same 1 Mi-row listing, both into single
    precision and both into fresh pages (bench_text_import, bench/peers/loadtxt.py)."""
    listing = os.path.join(os.environ.get("TMPDIR") or "/tmp", "qrx_bench_text_import.txt")
    measure = "largest deviation from the listed decimals %.2g of the column's largest value"
    page_us = []

    def import_ours():
        r = program(build, "files/bench_files_text_import", "BM_ImportMillionPointListing",
                    env={"QRX_BENCH_KEEP_LISTING": "1"})
        page_us.append(r["fresh_page_us"])
        return seconds(r), (measure + ", %d pages faulted in") % (r["max_rel_error"], r["faults"])

    def import_theirs():
        if not os.path.exists(listing):
            return None, "no listing"
        r = peer("loadtxt.py", listing)
        return r["seconds"], (measure + ", %d pages faulted in") % (r["max_rel_error"], r["faults"])

    pairs("text import, 1 Mi rows vs numpy.loadtxt, fresh pages", max(1, count // 2), import_ours, import_theirs)
    if page_us:
        print("    a fresh 4 KiB page cost %.2f to %.2f us in this pairing" % (min(page_us), max(page_us)), flush=True)
    if os.path.exists(listing):
        os.remove(listing)


def bin_open(build, count):
    """File > Open of a full-length .bin after another against a raw read of the same file
    within the program; the longest .bin (16 Mi points) opened in fresh child processes against
    numpy.fromfile of the same file's bytes, both into fresh memory of 4 KiB pages:
    BM_OpenLongestBinMemory's children and bench/peers/fromfile.py each turn transparent huge
    pages off for themselves (prctl PR_SET_THP_DISABLE), so neither side reads into 2 MiB pages
    that the other lacks."""
    # One run's ratio moves with the machine's load: the spread of `count` runs, and no verdict.
    ratios, page_us, faults = [], [], []
    for _ in range(count):
        r = program(build, "bin_file/bench_bin_file", "BM_OpenBin/1",
                    extra=["--benchmark_filter=^BM_RawRead$|^BM_OpenBin/1(/|$)"])
        if "x_raw_read" in r:
            ratios.append(r["x_raw_read"])
            page_us.append(r["fresh_page_us"])
            faults.append(r["faults"])
    if ratios:
        print("%-52s %8.2fx  raw read (median of %d runs, min %.2f, max %.2f, load %.1f)" %
              ("File > Open of a .bin after another", statistics.median(ratios), len(ratios), min(ratios),
               max(ratios), os.getloadavg()[0]), flush=True)
        print("    %d pages faulted in an open; a fresh 4 KiB page cost %.2f to %.2f us in these runs" %
              (statistics.median(faults), min(page_us), max(page_us)), flush=True)
    with tempfile.TemporaryDirectory() as scratch:
        longest = os.path.join(scratch, "longest.bin")

        def ours():
            r = program(build, "bin_file/bench_bin_file", "BM_OpenLongestBinMemory",
                        env={"QRX_BENCH_LONGEST_PATH": longest})
            return r["open_ms"] * 1e-3, ("peak %.0f MB for %.0f MB, %.2fx the file (goal 1.5, the bare record; into a "
                                         "document %.2fx the file, its present and displayed arrays both made); "
                                         "%.2fx a raw read into unfilled memory (%s); a fresh page %.2f us") % (
                r["peak_MB"], r["file_MB"], r["peak_per_file"], r["document_peak_per_file"], r["x_raw_read"],
                show_time(r["raw_read_ms"] * 1e-3), r["fresh_page_us"])

        def theirs():
            if not os.path.exists(longest):
                return None, "no file"
            r = peer("fromfile.py", longest)
            return r["seconds"], "%d bytes" % r["bytes"]

        pairs(".bin open, longest, fresh 4 KiB pages vs numpy.fromfile", count, ours, theirs)


def run_loop(build):
    """The run loop's host time per point against its wire time."""
    for name in ("BM_PointPath2ByteValue", "BM_PointPath5ByteSum"):
        r = program(build, "run_loop/bench_run_point", name)
        print("%-52s %8.4f of wire time (goal for 2 bytes: 0.02)" % ("run loop " + name[12:], r["wire_ratio"]))

if __name__ == "__main__":
    main()
