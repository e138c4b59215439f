"""Uploads one file over loopback into Beamlet, into nginx (WebDAV PUT) and into a plain
TCP-to-file copy (socat), in interleaved rounds, on normal and on slowed storage.

Prints the median throughput of each, Beamlet's ratios against both, Beamlet's peak resident
memory growth during an upload, and how late a 5 ms timer on Beamlet's event loop ran."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

SLOW_WRITE_DELAY_US = 2000

NGINX_CONF = """
worker_processes 1;
daemon off;
user root root;
error_log {dir}/error.log;
pid {dir}/nginx.pid;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {dir}/body;
    proxy_temp_path {dir}/proxy;
    fastcgi_temp_path {dir}/fastcgi;
    uwsgi_temp_path {dir}/uwsgi;
    scgi_temp_path {dir}/scgi;
    client_body_buffer_size 256k;
    client_max_body_size 0;
    server {{
        listen 127.0.0.1:{port};
        root {dir}/root;
        location / {{
            dav_methods PUT DELETE;
            create_full_put_path on;
        }}
    }}
}}
"""


def curl_upload(url, source, method):
    command = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
               "-H", "x-file-name: big.bin", "-T", source, url]
    if method != "PUT":
        command[1:1] = ["-X", method]
    start = time.time()
    code = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    return start, time.time(), code


def check_file(path, size):
    actual = os.path.getsize(path) if os.path.exists(path) else -1
    if actual != size:
        raise RuntimeError("%s holds %d bytes, expected %d" % (path, actual, size))


class Nginx:
    def __init__(self, workdir, wrap):
        self.dir = os.path.join(workdir, "nginx")
        shutil.rmtree(self.dir, ignore_errors=True)
        for sub in ("body", "root"):
            os.makedirs(os.path.join(self.dir, sub))
        self.port = benchlib.free_port()
        conf = os.path.join(self.dir, "nginx.conf")
        with open(conf, "w") as f:
            f.write(NGINX_CONF.format(dir=self.dir, port=self.port))
        command = ["nginx", "-e", os.path.join(self.dir, "error.log"), "-c", conf]
        self.proc = subprocess.Popen(wrap(command) if wrap else command,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            benchlib.wait_listening(self.port)
        except RuntimeError:
            with open(os.path.join(self.dir, "error.log")) as f:
                raise RuntimeError("nginx did not start: " + f.read())

    def round(self, source, size):
        start, end, code = curl_upload("http://127.0.0.1:%d/big.bin" % self.port, source, "PUT")
        if code not in ("201", "204"):
            raise RuntimeError("nginx answered %s" % code)
        target = os.path.join(self.dir, "root", "big.bin")
        check_file(target, size)
        os.remove(target)
        return end - start

    def stop(self):
        # Signal nginx itself: strace, when it wraps the server, does not pass SIGTERM on.
        with open(os.path.join(self.dir, "nginx.pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        self.proc.wait()


def raw_round(workdir, source, size, wrap):
    port = benchlib.free_port()
    target = os.path.join(workdir, "raw.bin")
    server = ["socat", "-u", "-b", "262144", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port, "CREATE:" + target]
    proc = subprocess.Popen(wrap(server) if wrap else server)
    benchlib.wait_listening(port)
    start = time.time()
    subprocess.run(["socat", "-u", "-b", "262144", "OPEN:" + source,
                    "TCP:127.0.0.1:%d" % port], check=True)
    proc.wait()
    end = time.time()
    check_file(target, size)
    os.remove(target)
    return end - start


def beamlet_round(exe, workdir, source, size, wrap, verify):
    home = os.path.join(workdir, "home")
    probe = os.path.join(workdir, "loop.txt")
    app = benchlib.Beamlet(exe, home, wrap=wrap, loop_probe=probe)
    try:
        before = benchlib.proc_status_kib(app.pid, "VmRSS")
        benchlib.reset_peak_rss(app.pid)
        start, end, code = curl_upload(app.url("/upload"), source, "POST")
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
    return end - start, (peak - before) / 1024.0, lateness


def run_mode(args, mode, source, size):
    wrap = (lambda c: benchlib.slowed(c, SLOW_WRITE_DELAY_US)) if mode == "slow" else None
    times = {"beamlet": [], "nginx": [], "raw": []}
    growth, lateness = [], []
    nginx = Nginx(args.workdir, wrap)
    try:
        for r in range(args.rounds):
            seconds, grown, late = beamlet_round(args.beamlet, args.workdir, source, size, wrap,
                                                 verify=(r == 0))
            times["beamlet"].append(seconds)
            growth.append(grown)
            lateness.extend(late)
            times["nginx"].append(nginx.round(source, size))
            times["raw"].append(raw_round(args.workdir, source, size, wrap))
            print("  round %d: beamlet %.2fs  nginx %.2fs  raw %.2fs" % (
                r + 1, times["beamlet"][-1], times["nginx"][-1], times["raw"][-1]), flush=True)
    finally:
        nginx.stop()
    mib = size / (1 << 20)
    speed = {k: mib / benchlib.median(v) for k, v in times.items()}
    print("%s storage%s:" % (mode, " (each file write delayed %d ms)" % (SLOW_WRITE_DELAY_US // 1000)
                             if mode == "slow" else ""))
    for name in ("beamlet", "nginx", "raw"):
        print("  %-8s %8.0f MiB/s (median of %d)" % (name, speed[name], len(times[name])))
    print("  beamlet/nginx %.2f   beamlet/raw %.2f" % (speed["beamlet"] / speed["nginx"],
                                                      speed["beamlet"] / speed["raw"]))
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
    parser.add_argument("--modes", default="normal,slow")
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
            run_mode(args, mode, source, size)
    finally:
        shutil.rmtree(args.workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
