"""Uploads one file over loopback into Beamlet, into nginx (WebDAV PUT) and into a plain
TCP-to-file copy (socat), in interleaved rounds, on normal and on slowed storage; and, in the
"parallel" mode, eight uploads of an eighth of the size at once into Beamlet and into nginx.

Prints the median throughput of each, Beamlet's ratios against both, Beamlet's peak resident
memory growth during an upload, and how late a 5 ms timer on Beamlet's event loop ran."""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

SLOW_WRITE_DELAY_US = 2000

def curl_upload(url, source, method):
    """(start, end, HTTP status, curl's CPU seconds)."""
    command = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
               "-H", "x-file-name: big.bin", "-T", source, url]
    if method != "PUT":
        command[1:1] = ["-X", method]
    start = time.time()
    code, cpu = benchlib.run_measured(command)
    return start, time.time(), code, cpu


def check_file(path, size):
    actual = os.path.getsize(path) if os.path.exists(path) else -1
    if actual != size:
        raise RuntimeError("%s holds %d bytes, expected %d" % (path, actual, size))


def start_measuring(app):
    """Beamlet's resident memory now (its peak counted afresh from here), the pressure meter and
    its CPU seconds so far."""
    before = benchlib.proc_status_kib(app.pid, "VmRSS")
    benchlib.reset_peak_rss(app.pid)
    return before, benchlib.Pressure(), benchlib.cpu_seconds(app.pid)


class Round:
    """One upload: wall time, CPU seconds of the receiving server and of the sending client, and
    the CPU pressure meanwhile."""

    def __init__(self, seconds, server_cpu, client_cpu, pressure):
        self.seconds, self.server_cpu, self.client_cpu = seconds, server_cpu, client_cpu
        self.pressure = pressure


def nginx_round(nginx, source, size):
    pressure = benchlib.Pressure()
    cpu_before = nginx.cpu_seconds()
    start, end, code, client_cpu = curl_upload(nginx.url("/big.bin"), source, "PUT")
    server_cpu = nginx.cpu_seconds() - cpu_before
    if code not in ("201", "204"):
        raise RuntimeError("nginx answered %s" % code)
    target = os.path.join(nginx.root, "big.bin")
    check_file(target, size)
    os.remove(target)
    return Round(end - start, server_cpu, client_cpu, pressure.percent())


def raw_round(workdir, source, size, wrap):
    port = benchlib.free_port()
    target = os.path.join(workdir, "raw.bin")
    server = ["socat", "-u", "-b", "262144", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port,
              "CREATE:" + target]
    proc = subprocess.Popen(wrap(server) if wrap else server)
    benchlib.wait_listening(port)
    pressure = benchlib.Pressure()
    start = time.time()
    _, client_cpu = benchlib.run_measured(["socat", "-u", "-b", "262144", "OPEN:" + source,
                                           "TCP:127.0.0.1:%d" % port])
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    end = time.time()
    check_file(target, size)
    os.remove(target)
    return Round(end - start, usage.ru_utime + usage.ru_stime, client_cpu, pressure.percent())


def beamlet_round(exe, workdir, source, size, wrap, verify):
    home = os.path.join(workdir, "home")
    probe = os.path.join(workdir, "loop.txt")
    app = benchlib.start_beamlet(exe, home, wrap=wrap, loop_probe=probe)
    # The loop's first ticks come late while the program finishes starting (under strace more
    # so); they are not the upload's.
    time.sleep(0.5)
    try:
        before, pressure, cpu_before = start_measuring(app)
        start, end, code, client_cpu = curl_upload(app.url("/upload"), source, "POST")
        server_cpu = benchlib.cpu_seconds(app.pid) - cpu_before
        peak = benchlib.proc_status_kib(app.pid, "VmHWM")
    finally:
        app.stop()
    if code != "200":
        raise RuntimeError("Beamlet answered %s:\n%s" % (code, "".join(app.lines)))
    target = os.path.join(home, "Downloads", "Beamlet", "big.bin")
    check_file(target, size)
    if verify:
        subprocess.run(["cmp", source, target], check=True)
    os.remove(target)
    lateness = []
    with open(probe) as f:
        for line in f:
            wall, late_us = line.split()
            if start * 1000 <= int(wall) <= end * 1000:
                lateness.append(int(late_us) / 1000.0)
    return (Round(end - start, server_cpu, client_cpu, pressure.percent()),
            (peak - before) / 1024.0, lateness)


PARALLEL = 8


def parallel_uploads(urls, source, method):
    """Uploads `source` to every URL at once: (seconds for all, seconds of each upload, CPU
    seconds of the clients)."""
    start = time.time()
    procs = {}
    for i, url in enumerate(urls):
        command = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
                   "-H", "x-file-name: part%d.bin" % i, "-T", source, url]
        if method != "PUT":
            command[1:1] = ["-X", method]
        procs[subprocess.Popen(command, stdout=subprocess.PIPE, text=True).pid] = None
    durations, client_cpu = [], 0.0
    while len(durations) < len(urls):
        pid, status, usage = os.wait4(-1, 0)
        if pid not in procs:
            continue
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError("curl failed")
        durations.append(time.time() - start)
        client_cpu += usage.ru_utime + usage.ru_stime
    return time.time() - start, durations, client_cpu


def run_parallel(args, size):
    """Eight uploads of size/8 at once into Beamlet and into nginx, interleaved rounds: total
    MiB/s, server CPU per GiB, how far apart the first and the last upload finished, and
    Beamlet's memory growth."""
    part = size // PARALLEL
    source = os.path.join(args.workdir, "part.bin")
    benchlib.write_random_file(source, part)
    rows = {"beamlet": [], "nginx": []}
    spread = {"beamlet": [], "nginx": []}
    growth = []
    nginx = benchlib.Nginx(args.workdir)
    try:
        for r in range(args.rounds):
            home = os.path.join(args.workdir, "home")
            app = benchlib.start_beamlet(args.beamlet, home)
            time.sleep(0.5)
            try:
                before, pressure, cpu_before = start_measuring(app)
                seconds, durations, client = parallel_uploads(
                    [app.url("/upload")] * PARALLEL, source, "POST")
                rows["beamlet"].append(Round(seconds, benchlib.cpu_seconds(app.pid) - cpu_before,
                                             client, pressure.percent()))
                growth.append((benchlib.proc_status_kib(app.pid, "VmHWM") - before) / 1024.0)
            finally:
                app.stop()
            spread["beamlet"].append(max(durations) / min(durations))
            received = os.path.join(home, "Downloads", "Beamlet")
            for i in range(PARALLEL):
                target = os.path.join(received, "part%d.bin" % i)
                check_file(target, part)
                os.remove(target)

            pressure = benchlib.Pressure()
            cpu_before = nginx.cpu_seconds()
            seconds, durations, client = parallel_uploads(
                [nginx.url("/part%d.bin" % i) for i in range(PARALLEL)], source, "PUT")
            rows["nginx"].append(Round(seconds, nginx.cpu_seconds() - cpu_before, client,
                                       pressure.percent()))
            spread["nginx"].append(max(durations) / min(durations))
            for i in range(PARALLEL):
                target = os.path.join(nginx.root, "part%d.bin" % i)
                check_file(target, part)
                os.remove(target)
            print("  round %d: " % (r + 1) + "  ".join(
                "%s %.2fs (server %.2f CPU s, pressure %.0f%%)" % (
                    name, rows[name][-1].seconds, rows[name][-1].server_cpu,
                    rows[name][-1].pressure) for name in rows), flush=True)
    finally:
        nginx.stop()
    gib = part * PARALLEL / float(1 << 30)
    mib = part * PARALLEL / float(1 << 20)
    print("%d uploads of %d MiB at once:" % (PARALLEL, part >> 20))
    print("  %-8s %10s %16s %20s %10s" % ("", "MiB/s", "server CPU s/GiB", "last/first to end",
                                           "pressure"))
    for name in rows:
        print("  %-8s %10.0f %16.2f %20.2f %9.0f%%" % (
            name, mib / benchlib.median([m.seconds for m in rows[name]]),
            benchlib.median([m.server_cpu for m in rows[name]]) / gib,
            benchlib.median(spread[name]), benchlib.median([m.pressure for m in rows[name]])))
    print("  (medians of %d rounds)  beamlet peak resident memory growth %.1f MiB" % (
        args.rounds, max(growth)), flush=True)


def run_mode(args, mode, source, size):
    wrap = (lambda c: benchlib.slowed(c, SLOW_WRITE_DELAY_US)) if mode == "slow" else None
    rounds = {"beamlet": [], "nginx": [], "raw": []}
    growth, lateness = [], []
    nginx = benchlib.Nginx(args.workdir, wrap)
    try:
        for r in range(args.rounds):
            measured, grown, late = beamlet_round(args.beamlet, args.workdir, source, size, wrap,
                                                  verify=(r == 0))
            rounds["beamlet"].append(measured)
            growth.append(grown)
            lateness.extend(late)
            rounds["nginx"].append(nginx_round(nginx, source, size))
            rounds["raw"].append(raw_round(args.workdir, source, size, wrap))
            print("  round %d: " % (r + 1) + "  ".join(
                "%s %.2fs (server %.2f + client %.2f CPU s, pressure %.0f%%)" % (
                    name, rounds[name][-1].seconds, rounds[name][-1].server_cpu,
                    rounds[name][-1].client_cpu, rounds[name][-1].pressure)
                for name in ("beamlet", "nginx", "raw")), flush=True)
    finally:
        nginx.stop()
    gib = size / float(1 << 30)
    mib = size / float(1 << 20)

    def med(name, field):
        return benchlib.median([getattr(m, field) for m in rounds[name]])

    speed = {k: mib / med(k, "seconds") for k in rounds}
    print("%s storage%s:" % (mode, " (each file write delayed %d ms)" % (SLOW_WRITE_DELAY_US // 1000)
                             if mode == "slow" else ""))
    print("  %-8s %10s %16s %16s %10s" % ("", "MiB/s", "server CPU s/GiB", "client CPU s/GiB",
                                           "pressure"))
    for name in ("beamlet", "nginx", "raw"):
        print("  %-8s %10.0f %16.2f %16.2f %9.0f%%" % (
            name, speed[name], med(name, "server_cpu") / gib, med(name, "client_cpu") / gib,
            med(name, "pressure")))
    print("  (medians of %d rounds)" % args.rounds)
    print("  beamlet/nginx %.2f   beamlet/raw %.2f   server CPU beamlet/nginx %.2f" % (
        speed["beamlet"] / speed["nginx"], speed["beamlet"] / speed["raw"],
        med("beamlet", "server_cpu") / max(med("nginx", "server_cpu"), 1e-9)))
    print("  beamlet peak resident memory growth %.1f MiB (largest of %d rounds)" % (
        max(growth), len(growth)))
    print("  event-loop lateness of a 5 ms timer: p99 %.1f ms, max %.1f ms (%d ticks)" % (
        benchlib.percentile(lateness, 99), max(lateness, default=0.0), len(lateness)),
        flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--modes", default="normal,slow,parallel")
    args = parser.parse_args()
    args.workdir = os.path.abspath(args.workdir)
    os.makedirs(args.workdir, exist_ok=True)
    size = args.size_mib << 20
    source = os.path.join(args.workdir, "source.bin")
    benchlib.write_random_file(source, size)
    print("upload of %d MiB over loopback, %d interleaved rounds" % (args.size_mib, args.rounds),
          flush=True)
    try:
        for mode in args.modes.split(","):
            if mode == "parallel":
                run_parallel(args, size)
            else:
                run_mode(args, mode, source, size)
    finally:
        shutil.rmtree(args.workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
