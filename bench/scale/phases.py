#!/usr/bin/env python3
"""Runs a distributed job step by step, as a scheduler of one's own would
(docs/cluster.md): the plan, each phase's shards all at once on this
machine, then the gather; appends each step's "wall_s cpu_s peak_kib" to
RESULTS/NAME-STEP (steps: plan, then each phase, then gather; a phase's CPU
is the sum over its shards, its wall from the first start to the last end,
its peak the largest shard's), the steps' sums to RESULTS/NAME-all, and
each shard's "index cpu_s" to RESULTS/NAME-STEP-shards.

usage: phases.py RESULTS NAME SHARDS PROGRAM COMMAND [OPTIONS] INPUTS...
"""
import os
import re
import subprocess
import sys
import time


totals = [0.0, 0.0, 0]


def record(results, name, wall, cpu, peak, step=True):
    if step:
        totals[:] = [totals[0] + wall, totals[1] + cpu, max(totals[2], peak)]
    with open(os.path.join(results, name), "a") as out:
        out.write("%.3f %.3f %d\n" % (wall, cpu, peak))


def timed(argv):
    """Runs argv to its end; its output, wall, CPU and peak (with children)."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("phases.py: %s exited %d" % (" ".join(argv[:4]), process.returncode))
    return output, time.perf_counter() - start, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    results, name, shards, program = sys.argv[1:5]
    command = sys.argv[5:]
    output, wall, cpu, peak = timed([program, "--no", "distribute", "--plan-only", "--shards=" + shards] + command)
    record(results, name + "-plan", wall, cpu, peak)
    plan = re.search(r"--plan=(\S+)", output).group(1)
    shards = re.search(r"\((\d+) shards\)", output).group(1)  # at most one an input
    phases = list(dict.fromkeys(re.findall(r" shard --plan=\S+ --phase=(\S+) ", output)))
    for phase in phases:
        start = time.perf_counter()
        running = {}
        for k in range(int(shards)):
            argv = [program, "--no", "--quiet", "shard", "--plan=" + plan, "--phase=" + phase, "--index=%d" % k]
            process = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
            running[process.pid] = (k, process)
        cpu, peak, lines = 0.0, 0, []
        while running:
            pid, status, usage = os.wait4(-1, 0)
            k, process = running.pop(pid)
            process.returncode = os.waitstatus_to_exitcode(status)
            if process.returncode != 0:
                sys.exit("phases.py: shard %s-%d exited %d" % (phase, k, process.returncode))
            shard_cpu = usage.ru_utime + usage.ru_stime
            cpu += shard_cpu
            peak = max(peak, usage.ru_maxrss)
            lines.append("%d %.3f\n" % (k, shard_cpu))
        record(results, "%s-%s" % (name, phase), time.perf_counter() - start, cpu, peak)
        with open(os.path.join(results, "%s-%s-shards" % (name, phase)), "a") as out:
            out.writelines(sorted(lines, key=lambda line: int(line.split()[0])))
    _, wall, cpu, peak = timed([program, "--no", "gather", "--plan=" + plan])
    record(results, name + "-gather", wall, cpu, peak)
    record(results, name + "-all", *totals, step=False)


if __name__ == "__main__":
    main()
