"""Floods against a headless Beamlet over loopback, one fresh program per flood.

For each flood: whether the server stayed responsive (GET / timed from 127.0.0.1 every 100 ms
during it, and once after), the program's resident memory before / peak / after, its open
descriptors, its CPU time, and the machine's CPU pressure. Flooding peers use other loopback
addresses (127.0.x.y), as separate hosts on the network would. Nothing leaves the machine."""

import argparse
import json
import multiprocessing
import os
import resource
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import benchlib  # noqa: E402

PROBE_FROM = "127.0.0.1"
TARGET_PROBE_MS = 100.0
TARGET_RSS_BACK_MIB = 32.0


def cpu_pressure():
    """The share of the last 10 s in which some runnable task waited for a CPU, in %."""
    try:
        with open("/proc/pressure/cpu") as f:
            for line in f:
                if line.startswith("some"):
                    return float(line.split()[1].split("=")[1])
    except OSError:
        pass
    return float("nan")


def open_descriptors(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return -1


def connect_from(source, port, timeout=5.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_answer(s, deadline):
    """Reads one HTTP answer from blocking socket `s`; returns its status (0 if none whole)."""
    data = b""
    while b"\r\n\r\n" not in data:
        s.settimeout(max(0.001, deadline - time.time()))
        chunk = s.recv(65536)
        if not chunk:
            return 0
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = int(lines[0].split()[1])
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        s.settimeout(max(0.001, deadline - time.time()))
        chunk = s.recv(65536)
        if not chunk:
            return 0
        body += chunk
    return status


def answer_complete(data):
    """Whether `data` holds a whole HTTP answer framed by content-length."""
    head, found, body = data.partition(b"\r\n\r\n")
    if not found:
        return False
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return len(body) >= int(value)
    return True


def probe(port, timeout=5.0):
    """Milliseconds a GET / from 127.0.0.1 took to be answered, or None when it was not."""
    start = time.time()
    try:
        with connect_from(PROBE_FROM, port, timeout) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            status = read_answer(s, start + timeout)
    except OSError:
        return None
    return (time.time() - start) * 1000.0 if status == 200 else None


class Program:
    """A headless Beamlet in its own home folder on free loopback ports; its console is ours."""

    def __init__(self, exe, home, nofile=None, display=None):
        self.home = home
        os.makedirs(os.path.join(home, "Downloads"), exist_ok=True)
        os.makedirs(os.path.join(home, "runtime"), mode=0o700, exist_ok=True)
        for attempt in range(3):  # a free port may be taken by someone else in the meantime
            if self._start(exe, home, nofile, display):
                benchlib.wait_udp_bound(self.udp_port)
                return
        raise RuntimeError("Beamlet did not start:\n" + "".join(self.lines[-20:]))

    def _start(self, exe, home, nofile, display):
        self.http_port = benchlib.free_port()
        self.udp_port = benchlib.free_port(socket.SOCK_DGRAM)
        env = benchlib.beamlet_environment(home, self.http_port, self.udp_port)
        env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        self.loop_probe = os.path.join(home, "loop-lateness.txt")
        env["BEAMLET_LOOP_PROBE"] = self.loop_probe
        command = [exe, "--headless"]
        if nofile:
            command = ["prlimit", "--nofile=%d" % nofile, "--"] + command
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.pid = self.proc.pid  # prlimit runs the program in its place
        self.lines = []
        self._ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if self._ready.wait(30):
            return True
        self.stop()
        return False

    def _read(self):
        for line in self.proc.stdout:
            if len(self.lines) < 10000:
                self.lines.append(line)
            if "Server running on" in line:
                self._ready.set()

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def loop_lateness(self, start, end):
        """Lateness in ms of the program's 5 ms timer ticks between `start` and `end`."""
        late = []
        try:
            with open(self.loop_probe) as f:
                for line in f:
                    wall_ms, late_us = line.split()
                    if start * 1000 <= int(wall_ms) <= end * 1000:
                        late.append(int(late_us) / 1000.0)
        except OSError:
            pass
        return late

    def received_dir(self):
        return os.path.join(self.home, "Downloads", "Beamlet")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def probe_loop(port, stop, results):
    """Runs in a process of its own, so the flooding threads never hold up its timing."""
    latencies, failures = [], 0
    while not stop.is_set():
        ms = probe(port)
        if ms is None:
            failures += 1
        else:
            latencies.append(ms)
        stop.wait(0.1)
    results.send((latencies, failures))


class Watch:
    """Probes the server and samples the program while a flood runs."""

    def __init__(self, program):
        self.program = program
        self.latencies = []
        self.failures = 0
        self.peak_fds = 0
        self._stop = threading.Event()
        self._sampler = threading.Thread(target=self._sample, daemon=True)
        context = multiprocessing.get_context("fork")
        self._probe_stop = context.Event()
        self._results, sender = context.Pipe(duplex=False)
        self._prober = context.Process(target=probe_loop,
                                       args=(program.http_port, self._probe_stop, sender),
                                       daemon=True)

    def __enter__(self):
        self.pressure_before = cpu_pressure()
        self.load_before = os.getloadavg()[0]
        self.rss_before = benchlib.proc_status_kib(self.program.pid, "VmRSS")
        self.fds_before = open_descriptors(self.program.pid)
        self.cpu_before = benchlib.cpu_seconds(self.program.pid)
        benchlib.reset_peak_rss(self.program.pid)
        self.started = time.time()
        self._prober.start()
        self._sampler.start()
        return self

    def _sample(self):
        while not self._stop.is_set():
            self.peak_fds = max(self.peak_fds, open_descriptors(self.program.pid))
            self._stop.wait(0.05)

    def __exit__(self, *_):
        self._stop.set()
        self._probe_stop.set()
        self.latencies, self.failures = self._results.recv()
        self._prober.join()
        self._sampler.join()
        self.ended = time.time()
        self.seconds = self.ended - self.started
        self.cpu = benchlib.cpu_seconds(self.program.pid) - self.cpu_before
        self.pressure_during = cpu_pressure()
        self.rss_peak = benchlib.proc_status_kib(self.program.pid, "VmHWM")

    def settle(self, seconds=2.0):
        """After the flood: lets the program close what is left, then measures."""
        time.sleep(seconds)
        self.after_ms = probe(self.program.http_port)
        self.rss_after = benchlib.proc_status_kib(self.program.pid, "VmRSS")
        self.fds_after = open_descriptors(self.program.pid)

    def report(self, title, notes):
        during_max = max(self.latencies) if self.latencies else float("nan")
        during_med = benchlib.median(self.latencies)
        mib = lambda kib: kib / 1024.0  # noqa: E731
        rss_back = mib(self.rss_after - self.rss_before)
        responsive = (self.failures == 0 and self.latencies and during_max <= TARGET_PROBE_MS
                      and self.after_ms is not None and self.after_ms <= TARGET_PROBE_MS)
        ok = responsive and rss_back <= TARGET_RSS_BACK_MIB
        print("== %s: %s" % (title, "ok" if ok else "MISSED A TARGET"))
        for note in notes:
            print("   " + note)
        print("   GET / during: %d answered, median %.1f ms, max %.1f ms, %d unanswered; after: %s"
              % (len(self.latencies), during_med, during_max, self.failures,
                 "%.1f ms" % self.after_ms if self.after_ms is not None else "unanswered"))
        late = self.program.loop_lateness(self.started, self.ended)
        print("   program's event loop: a 5 ms timer late by p99 %.1f ms, max %.1f ms"
              % (benchlib.percentile(late, 99), max(late, default=float("nan"))))
        print("   RSS before %.1f MiB, peak %.1f MiB, after %.1f MiB (%+.1f MiB)"
              % (mib(self.rss_before), mib(self.rss_peak), mib(self.rss_after), rss_back))
        print("   descriptors before %d, peak %d, after %d" %
              (self.fds_before, self.peak_fds, self.fds_after))
        print("   program CPU %.1f s over %.1f s; CPU pressure (some avg10) %.0f%% before, "
              "%.0f%% at the end; load %.1f" %
              (self.cpu, self.seconds, self.pressure_before, self.pressure_during,
               os.getloadavg()[0]))
        sys.stdout.flush()
        return ok


def flood_addresses(block, count, per_address):
    """`count` source addresses in 127.0.`block`.x, each used `per_address` times in turn."""
    return ["127.0.%d.%d" % (block, 1 + i // per_address) for i in range(count)]


def open_many(sources, port):
    sockets = []
    for source in sources:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.bind((source, 0))
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        sockets.append(s)
    return sockets


def still_open(s):
    """Whether the server has not closed `s` (reads and drops whatever it sent)."""
    try:
        while True:
            data = s.recv(65536)
            if not data:
                return False
    except BlockingIOError:
        return True
    except OSError:
        return False


def upload(port, name, size, block):
    """POSTs `size` bytes to /upload from 127.0.0.9; returns (status, MiB/s)."""
    start = time.time()
    with connect_from("127.0.0.9", port, 60) as s:
        s.sendall(("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-File-Name: %s\r\n"
                   "Content-Length: %d\r\nConnection: close\r\n\r\n" % (name, size)).encode())
        left = size
        view = memoryview(block)
        while left > 0:
            n = min(left, len(block))
            s.sendall(view[:n])
            left -= n
        status = read_answer(s, time.time() + 60)
    return status, size / (1 << 20) / (time.time() - start)


def slow_headers(exe, work, args):
    program = Program(exe, os.path.join(work, "slow-headers"))
    try:
        block = os.urandom(1 << 20)
        uploads = []
        done = threading.Event()

        def keep_uploading():
            i = 0
            while not done.is_set():
                uploads.append(upload(program.http_port, "upload-%d.bin" % i,
                                      args.upload_mib << 20, block))
                os.remove(os.path.join(program.received_dir(), "upload-%d.bin" % i))
                i += 1

        with Watch(program) as watch:
            uploader = threading.Thread(target=keep_uploading, daemon=True)
            uploader.start()
            sockets = open_many(flood_addresses(1, 1000, 50), program.http_port)
            time.sleep(0.5)
            for s in sockets:
                try:
                    s.send(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                except OSError:
                    pass
            end = time.time() + args.seconds
            while time.time() < end:
                time.sleep(2)
                for s in sockets:  # one more header line now and then, never the end of it
                    try:
                        s.send(b"X-a: b\r\n")
                    except OSError:
                        pass
            done.set()
            uploader.join()
            open_count = sum(still_open(s) for s in sockets)
        for s in sockets:
            s.close()
        watch.settle()
        rates = [rate for status, rate in uploads if status == 200]
        program.stop()  # writes the loop lateness
        return watch.report("1,000 slow headers while uploads of %d MiB run" % args.upload_mib, [
            "slow headers still open at the end: %d of 1,000 (the rest closed by the server)"
            % open_count,
            "uploads: %d, %d answered 200, %.0f-%.0f MiB/s"
            % (len(uploads), len(rates), min(rates, default=0), max(rates, default=0))])
    finally:
        program.stop()


def keep_alive(exe, work, args):
    program = Program(exe, os.path.join(work, "keep-alive"), nofile=1024)
    try:
        with Watch(program) as watch:
            sockets = open_many(flood_addresses(2, 1100, 50), program.http_port)
            selector = selectors.DefaultSelector()
            answered = 0
            for s in sockets:
                selector.register(s, selectors.EVENT_WRITE)
            pending = {}
            end = time.time() + args.seconds
            while time.time() < end:
                for key, events in selector.select(timeout=0.2):
                    s = key.fileobj
                    if events & selectors.EVENT_WRITE:
                        try:
                            s.send(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                            pending[s] = b""
                            selector.modify(s, selectors.EVENT_READ)
                        except OSError:
                            selector.unregister(s)
                        continue
                    try:
                        data = s.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        selector.unregister(s)
                        continue
                    pending[s] += data
                    if answer_complete(pending[s]):
                        answered += 1
                        pending[s] = b""
                        selector.unregister(s)  # idle from now on; its close is seen below
            selector.close()
            open_count = sum(still_open(s) for s in sockets)
        for s in sockets:
            s.close()
        watch.settle()
        program.stop()  # writes the loop lateness
        return watch.report("1,100 keep-alive connections, program under prlimit --nofile=1024", [
            "answered: %d; still open at the end: %d (the server's cap is 512: a newcomer takes "
            "the slot of the connection idle or waiting for its header the longest)"
            % (answered, open_count)])
    finally:
        program.stop()


def trickled_bodies(exe, work, args):
    program = Program(exe, os.path.join(work, "trickle"))
    try:
        with Watch(program) as watch:
            sockets = open_many(flood_addresses(3, 200, 50), program.http_port)
            time.sleep(0.5)
            for i, s in enumerate(sockets):
                try:
                    s.send(("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-File-Name: trickle-%d"
                            ".bin\r\nContent-Length: 1048576\r\n\r\n" % i).encode())
                except OSError:
                    pass
            end = time.time() + args.trickle_seconds
            parts_peak = 0
            while time.time() < end:
                time.sleep(5)
                for s in sockets:  # one byte every five seconds
                    try:
                        s.send(b"x")
                    except OSError:
                        pass
                received = program.received_dir()
                if os.path.isdir(received):
                    parts_peak = max(parts_peak, len(os.listdir(received)))
            open_count = sum(still_open(s) for s in sockets)
        for s in sockets:
            s.close()
        watch.settle()
        left = os.listdir(program.received_dir()) if os.path.isdir(program.received_dir()) else []
        program.stop()  # writes the loop lateness
        return watch.report("200 trickled bodies (1 byte / 5 s) for %d s" % args.trickle_seconds, [
            "still open at the end: %d of 200; files in the received folder: peak %d, after %d"
            % (open_count, parts_peak, len(left))])
    finally:
        program.stop()


def pair(program, source):
    body = json.dumps({"name": "stress"}).encode()
    with connect_from(source, program.http_port) as s:
        s.sendall(b"POST /connect HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  b"Content-Length: %d\r\nConnection: close\r\n\r\n%s" % (len(body), body))
        status = read_answer(s, time.time() + 10)
    if status != 200:
        raise RuntimeError("pairing answered %d" % status)
    program.command("allow " + source)
    deadline = time.time() + 10
    while time.time() < deadline:
        program.command("devices")
        time.sleep(0.3)
        if any(source in line and "request" not in line.lower() for line in program.lines[-20:]):
            return
    raise RuntimeError("%s was not allowed:\n%s" % (source, "".join(program.lines[-20:])))


def start_xvfb():
    if not shutil.which("Xvfb"):
        return None, None
    read, write = os.pipe()
    # -noreset: a server that resets whenever its last client leaves refuses clients meanwhile.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return xvfb, ":" + number


def datagrams(exe, work, args):
    xvfb, display = start_xvfb()
    program = Program(exe, os.path.join(work, "datagrams"), display=display)
    try:
        source = "127.0.0.7"
        pair(program, source)
        text = ("K," + "stress typing " * 5000)[:65000].encode()
        sent = 0
        xvfb_cpu = benchlib.cpu_seconds(xvfb.pid) if xvfb else 0.0
        with Watch(program) as watch:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.bind((source, 0))
                end = time.time() + args.seconds
                while time.time() < end:
                    s.sendto(text, ("127.0.0.1", program.udp_port))
                    for _ in range(20):  # taps, each asking whether a text field has the focus
                        s.sendto(b"CL", ("127.0.0.1", program.udp_port))
                    sent += 1
                    time.sleep(0.05)
            # Until the program has worked through what it took in.
            deadline = time.time() + 60
            while time.time() < deadline and benchlib.udp_socket_stats(program.udp_port)[0]:
                time.sleep(0.1)
        xvfb_cpu = benchlib.cpu_seconds(xvfb.pid) - xvfb_cpu if xvfb else 0.0
        watch.settle()
        program.stop()  # writes the loop lateness
        return watch.report("datagram flood from a paired device", [
            "%d \"K\" datagrams of 65,000 characters and %d \"CL\", in %.0f s, %s"
            % (sent, sent * 20, args.seconds,
               "X display %s (Xvfb, which spent %.1f s of CPU on the keys)" % (display, xvfb_cpu)
               if display else "no display (input recorded)")])
    finally:
        program.stop()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def messages(exe, work, args):
    program = Program(exe, os.path.join(work, "messages"))
    addresses = 160
    per_address = 125  # the quota takes 120 entries per address and minute
    statuses = {}
    lock = threading.Lock()

    def send_from(sources):
        for source in sources:
            with connect_from(source, program.http_port, 30) as s:
                for i in range(per_address):
                    body = json.dumps({"sender": source, "text": "message %d from %s" %
                                       (i, source)}).encode()
                    s.sendall(b"POST /message HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              b"Content-Type: application/json\r\nContent-Length: %d\r\n\r\n%s"
                              % (len(body), body))
                    status = read_answer(s, time.time() + 30)
                    with lock:
                        statuses[status] = statuses.get(status, 0) + 1

    try:
        sources = ["127.0.4.%d" % (i + 1) for i in range(addresses)]
        with Watch(program) as watch:
            workers = [threading.Thread(target=send_from, args=(sources[i::4],), daemon=True)
                       for i in range(4)]
            start = time.time()
            for w in workers:
                w.start()
            for w in workers:
                w.join()
            took = time.time() - start
        watch.settle()
        program.stop()  # writes the loop lateness
        return watch.report("20,000 message posts", [
            "from %d addresses, %d each, in %.1f s (%.0f /s); answers %s"
            % (addresses, per_address, took, addresses * per_address / took,
               ", ".join("%d x %d" % (n, status) for status, n in sorted(statuses.items())))])
    finally:
        program.stop()


FLOODS = {
    "slow-headers": slow_headers,
    "keep-alive": keep_alive,
    "trickle": trickled_bodies,
    "datagrams": datagrams,
    "messages": messages,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--seconds", type=int, default=10, help="length of most floods")
    parser.add_argument("--trickle-seconds", type=int, default=75,
                        help="length of the trickled bodies (the minimum rate is judged per minute)")
    parser.add_argument("--upload-mib", type=int, default=256)
    parser.add_argument("floods", nargs="*", default=list(FLOODS), help=" ".join(FLOODS))
    args = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    shutil.rmtree(args.workdir, ignore_errors=True)
    os.makedirs(args.workdir)
    work = tempfile.mkdtemp(dir=args.workdir)
    print("CPU pressure at the start: %.0f%% (some avg10), load %.1f, %d CPUs"
          % (cpu_pressure(), os.getloadavg()[0], os.cpu_count()))
    results = [FLOODS[name](args.beamlet, work, args) for name in args.floods]
    shutil.rmtree(args.workdir, ignore_errors=True)
    print("all floods survived within the targets" if all(results)
          else "some flood missed a target (GET / within %.0f ms, RSS back within %.0f MiB)"
          % (TARGET_PROBE_MS, TARGET_RSS_BACK_MIB))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
