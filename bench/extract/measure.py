#!/usr/bin/env python3
"""Timing, memory, checking and reporting for run.sh.

measure.py run RESULTS NAME -- COMMAND...
    Runs COMMAND once and appends "wall_s cpu_s peak_rss_kb exit" to
    RESULTS/NAME.tsv. CPU time is user + system of the command and the
    children it waited for; peak memory is the command's own VmHWM, polled
    (so for a shell script, the shell's, not its children's).
measure.py floor PORTFOLIO FOLDER
    The format's own floor: inflates every stream of the portfolio once
    (Python's zlib), writes it to FOLDER and hashes it with MD5. Finds the
    streams by the dictionaries qpdf writes, so it reads only the portfolios
    run.sh builds.
measure.py verify MANIFEST FOLDER
    Compares every file of the manifest with FOLDER/name by size and MD5.
measure.py report RESULTS SCRATCH
    Prints the results table (Markdown) from the recorded runs.
"""
import hashlib
import os
import platform
import re
import statistics
import subprocess
import sys
import threading
import time
import zlib

# VmHWM only grows, so polling misses at most the last interval's growth.
POLL_SECONDS = 0.01
# How qpdf writes the dictionary of a compressed stream.
FLATE_STREAM = re.compile(rb"/Length (\d+) /Filter /FlateDecode >>\r?\nstream\r?\n")


def high_water_kb(pid):
    """VmHWM of the process: the peak resident set of the program it runs now
    (exec starts it afresh, unlike ru_maxrss, which keeps the forking Python's)."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def run(results, name, command):
    peak = [0]
    done = threading.Event()

    def poll(pid):
        while not done.wait(POLL_SECONDS):
            peak[0] = max(peak[0], high_water_kb(pid))

    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    poller = threading.Thread(target=poll, args=(child.pid,))
    poller.start()
    # Blocking here, not in the poller, keeps the wall time exact.
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    done.set()
    poller.join()
    child.returncode = os.waitstatus_to_exitcode(status)
    with open(os.path.join(results, name + ".tsv"), "a") as out:
        out.write("%.3f\t%.3f\t%d\t%d\n" % (wall, usage.ru_utime + usage.ru_stime, peak[0], child.returncode))
    if child.returncode != 0:
        print("%s exited with %d" % (name, child.returncode), file=sys.stderr)
        return 1
    return 0


def floor(portfolio, folder):
    with open(portfolio, "rb") as source:
        data = source.read()
    view = memoryview(data)
    digests = []
    for number, match in enumerate(FLATE_STREAM.finditer(data)):
        start = match.end()
        plain = zlib.decompress(view[start : start + int(match.group(1))])
        with open(os.path.join(folder, "s%05d" % number), "wb") as out:
            out.write(plain)
        digests.append(hashlib.md5(plain).hexdigest())
    return 0 if digests else 1


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as data:
        while chunk := data.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


def verify(manifest, folder):
    missing = wrong = 0
    names = set()
    with open(manifest) as rows:
        for row in rows:
            name, size, md5 = row.rstrip("\n").split("\t")
            names.add(name)
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                missing += 1
                print("missing: " + name, file=sys.stderr)
            elif os.path.getsize(path) != int(size) or md5_of(path) != md5:
                wrong += 1
                print("differs: " + name, file=sys.stderr)
    extra = sorted(set(os.listdir(folder)) - names)
    print("%s: %d files checked, %d missing, %d differ; other entries: %s"
          % (folder, len(names), missing, wrong, ", ".join(extra) if extra else "none"))
    return 0 if missing == 0 and wrong == 0 else 1


def load(results, name):
    path = os.path.join(results, name + ".tsv")
    if not os.path.exists(path):
        return None
    timed = [line.split("\t") for line in open(path) if line.strip()]
    walls = [float(r[0]) for r in timed]
    return {
        "wall": statistics.median(walls),
        "min": min(walls),
        "max": max(walls),
        "cpu": statistics.median(float(r[1]) for r in timed),
        "rss": max(int(r[2]) for r in timed) / 1024.0,
        "runs": len(timed),
    }


def manifest_totals(path, limit=None):
    files = total = 0
    with open(path) as rows:
        for row in rows:
            if limit is not None and files >= limit:
                break
            files += 1
            total += int(row.split("\t")[1])
    return files, total


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def report(results, scratch):
    manifest = os.path.join(scratch, "manifest.tsv")
    files, total = manifest_totals(manifest)
    half_files, half_total = manifest_totals(manifest, files // 2)
    mib = 1024.0 * 1024.0
    print("Machine: %s, %d cores, %s; %s" % (cpu_model(), os.cpu_count(), platform.platform(), time.strftime("%Y-%m-%d")))
    for label, pdf, count, size in (("full", "portfolio.pdf", files, total),
                                    ("half", "portfolio-half.pdf", half_files, half_total)):
        print("Input (%s): %d embedded files, %.0f MiB of file data, %s %.0f MiB"
              % (label, count, size / mib, pdf, os.path.getsize(os.path.join(scratch, pdf)) / mib))
    loads = [open(os.path.join(results, name)).read().strip() if os.path.exists(os.path.join(results, name)) else "?"
             for name in ("load-before", "load-after")]
    print("Load average (1, 5, 15 min) before: %s, after: %s" % tuple(loads))
    print()
    rows = [("tessarin", "`tessarin --no extract`"),
            ("before", "`tessarin --no extract`, BASELINE build"),
            ("pdfdetach", "`pdfdetach -saveall`"),
            ("limit", "limit: `cp` + `md5sum` of the sources"),
            ("floor", "reference: inflate + write + MD5 in Python"),
            ("tessarin-half", "`tessarin --no extract`, half portfolio"),
            ("pdfdetach-half", "`pdfdetach -saveall`, half portfolio")]
    data = {name: load(results, name) for name, _ in rows}
    print("| command | median wall s | min..max s | CPU s | peak RSS MiB | runs |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, label in rows:
        d = data[name]
        if d:
            print("| %s | %.2f | %.2f..%.2f | %.2f | %.1f | %d |"
                  % (label, d["wall"], d["min"], d["max"], d["cpu"], d["rss"], d["runs"]))
    print()
    t, p, lim, flo = data["tessarin"], data["pdfdetach"], data["limit"], data["floor"]
    if t and p and lim:
        print("| ratio | wall | CPU | goal (wall) | met |")
        print("|---|---:|---:|---:|---|")
        for label, other, goal in (("tessarin / pdfdetach", p, 0.8), ("tessarin / limit", lim, 1.3),
                                   ("tessarin / reference", flo, None), ("tessarin / BASELINE", data["before"], None)):
            if not other:
                continue
            wall, cpu = t["wall"] / other["wall"], t["cpu"] / other["cpu"]
            print("| %s | %.2f | %.2f | %s | %s |" % (label, wall, cpu, "<= %.2f" % goal if goal else "",
                                                        ("yes" if wall <= goal else "no") if goal else ""))
        print()
        print("tessarin: %.0f MiB/s of file data extracted." % (total / mib / t["wall"]))
    h = data["tessarin-half"]
    if t and h:
        growth = (t["rss"] - h["rss"]) * 1024.0 / max(1, files - half_files)
        print("tessarin peak RSS: %.1f MiB for %d files (%.0f MiB of data), %.1f MiB for %d files (%.0f MiB):"
              " %.1f KiB more per added file, while each added file brings %.0f KiB of data."
              % (t["rss"], files, total / mib, h["rss"], half_files, half_total / mib, growth,
                 (total - half_total) / 1024.0 / max(1, files - half_files)))


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "run" and sys.argv[4] == "--":
        return run(sys.argv[2], sys.argv[3], sys.argv[5:])
    if len(sys.argv) == 4 and sys.argv[1] == "floor":
        return floor(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "verify":
        return verify(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "report":
        report(sys.argv[2], sys.argv[3])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
