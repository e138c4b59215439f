"""The sending side over loopback: Beamlet's client uploading one large file to a Beamlet
server against curl uploading the same file to the same server, and a folder of many small files
sent from one Beamlet to another against curl into Beamlet and into nginx (WebDAV PUT), each over
one kept-alive connection, and `tar c | tar x` of the same tree on the same disk.

Each figure is the median of several interleaved rounds; beside it the CPU time per file of the
receiving and the sending side, and the CPU pressure of the machine meanwhile."""

import argparse
import os
import queue
import shutil
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


class Peer:
    """A headless Beamlet on free loopback ports, driven through its console."""

    def __init__(self, exe, home):
        self.http_port = benchlib.free_port()
        os.makedirs(home, exist_ok=True)
        self.home = home
        env = benchlib.beamlet_environment(home, self.http_port,
                                           benchlib.free_port(socket.SOCK_DGRAM))
        self.proc = subprocess.Popen([exe, "--headless"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for("Server running on", 30)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)

    def wait_for(self, text, timeout=600):
        deadline = time.time() + timeout
        while True:
            left = deadline - time.time()
            if left <= 0:
                raise RuntimeError("no %r from Beamlet" % text)
            line = self.lines.get(timeout=left)
            if text in line:
                return line
            if "❌" in line:
                raise RuntimeError(line)

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    @property
    def address(self):
        return "127.0.0.1:%d" % self.http_port

    @property
    def received(self):
        return os.path.join(self.home, "Downloads", "Beamlet")

    def clear_received(self):
        shutil.rmtree(self.received, ignore_errors=True)
        os.makedirs(self.received, exist_ok=True)

    def stop(self):
        if self.proc.poll() is None:
            self.command("quit")
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def timed_send(sender, command, done_text):
    start = time.time()
    sender.command(command)
    sender.wait_for(done_text)
    return time.time() - start


def large_file(args, sender, receiver):
    size = args.size_mib << 20
    source = os.path.join(args.workdir, "big.bin")
    benchlib.write_random_file(source, size)
    target = os.path.join(receiver.received, "big.bin")
    times = {"beamlet": [], "curl": []}
    for r in range(args.rounds):
        receiver.clear_received()
        times["beamlet"].append(timed_send(sender, "send --to %s %s" % (receiver.address, source),
                                           "1 file(s) sent successfully!"))
        if os.path.getsize(target) != size:
            raise RuntimeError("received %d bytes" % os.path.getsize(target))
        if r == 0:
            subprocess.run(["cmp", source, target], check=True)
        receiver.clear_received()
        start = time.time()
        code = subprocess.run(
            ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
             "-H", "x-file-name: big.bin", "-X", "POST", "-T", source,
             "http://%s/upload" % receiver.address],
            capture_output=True, text=True, check=True).stdout
        times["curl"].append(time.time() - start)
        if code != "200" or os.path.getsize(target) != size:
            raise RuntimeError("curl upload failed: %s" % code)
        print("  round %d: beamlet %.2fs  curl %.2fs" % (
            r + 1, times["beamlet"][-1], times["curl"][-1]), flush=True)
    mib = size / (1 << 20)
    speed = {k: mib / benchlib.median(v) for k, v in times.items()}
    print("upload of %d MiB to a Beamlet server: beamlet client %.0f MiB/s, curl %.0f MiB/s, "
          "ratio %.2f (median of %d)" % (args.size_mib, speed["beamlet"], speed["curl"],
                                         speed["beamlet"] / speed["curl"], args.rounds),
          flush=True)
    os.remove(source)
    receiver.clear_received()


def make_tree(root, count, size):
    if os.path.isdir(root) and sum(len(f) for _, _, f in os.walk(root)) == count:
        return
    shutil.rmtree(root, ignore_errors=True)
    payload = os.urandom(size)
    per_folder = 500
    for i in range(count):
        folder = os.path.join(root, "d%03d" % (i // per_folder))
        if i % per_folder == 0:
            os.makedirs(folder)
        with open(os.path.join(folder, "f%05d.bin" % i), "wb") as f:
            f.write(payload)


def curl_config(path, tree, url, name_header):
    """A curl config uploading every file of `tree` in turn over one kept-alive connection; with
    `name_header` the name travels in "x-file-name" (POST), otherwise in the URL (PUT)."""
    base = os.path.dirname(tree)
    with open(path, "w") as config:
        first = True
        for folder, _, files in sorted(os.walk(tree)):
            for name in sorted(files):
                relative = os.path.relpath(os.path.join(folder, name), base)
                if not first:
                    config.write("next\n")
                first = False
                config.write('upload-file = "%s"\noutput = "/dev/null"\nsilent\nshow-error\n'
                             'fail\nheader = "Expect:"\n' % os.path.join(folder, name))
                if name_header:
                    config.write('request = "POST"\nurl = "%s"\nheader = "x-file-name: %s"\n'
                                 % (url, urllib.parse.quote(relative, safe="")))
                else:
                    config.write('url = "%s/%s"\n' % (url, urllib.parse.quote(relative)))


class Case:
    def __init__(self, seconds, server_cpu, client_cpu, pressure):
        self.seconds, self.server_cpu, self.client_cpu = seconds, server_cpu, client_cpu
        self.pressure = pressure


def count_files(root):
    return sum(len(f) for _, _, f in os.walk(root))


def beamlet_case(sender, receiver, tree, count):
    receiver.clear_received()
    subprocess.run(["sync"])
    pressure = benchlib.Pressure()
    server_before = benchlib.cpu_seconds(receiver.proc.pid)
    client_before = benchlib.cpu_seconds(sender.proc.pid)
    seconds = timed_send(sender, "send-folder --to %s %s" % (receiver.address, tree),
                         "(%d files) sent successfully!" % count)
    case = Case(seconds, benchlib.cpu_seconds(receiver.proc.pid) - server_before,
                benchlib.cpu_seconds(sender.proc.pid) - client_before, pressure.percent())
    got = count_files(os.path.join(receiver.received, os.path.basename(tree)))
    if got != count:
        raise RuntimeError("received %d of %d files" % (got, count))
    return case


def curl_case(config, server_cpu, landed, count):
    subprocess.run(["sync"])
    pressure = benchlib.Pressure()
    before = server_cpu()
    start = time.time()
    _, client_cpu = benchlib.run_measured(["curl", "-K", config])
    case = Case(time.time() - start, server_cpu() - before, client_cpu, pressure.percent())
    if count_files(landed) != count:
        raise RuntimeError("curl: %d of %d files landed" % (count_files(landed), count))
    return case


def tar_case(tree, target, count):
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    subprocess.run(["sync"])
    pressure = benchlib.Pressure()
    start = time.time()
    packing = subprocess.Popen(["tar", "-C", os.path.dirname(tree), "-c",
                                os.path.basename(tree)], stdout=subprocess.PIPE)
    unpacking = subprocess.Popen(["tar", "-C", target, "-x"], stdin=packing.stdout)
    packing.stdout.close()
    usage = {}
    for proc in (packing, unpacking):
        _, status, ru = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError("tar failed")
        usage[proc] = ru.ru_utime + ru.ru_stime
    case = Case(time.time() - start, usage[unpacking], usage[packing], pressure.percent())
    if count_files(target) != count:
        raise RuntimeError("tar: %d of %d files" % (count_files(target), count))
    shutil.rmtree(target)
    return case


def many_files(args, sender, receiver, nginx, count):
    tree = os.path.join(args.workdir, "tree%d" % count)
    make_tree(tree, count, 4096)
    tree_name = os.path.basename(tree)
    beamlet_config = os.path.join(args.workdir, "curl-beamlet.conf")
    curl_config(beamlet_config, tree, "http://%s/upload" % receiver.address, True)
    nginx_config = os.path.join(args.workdir, "curl-nginx.conf")
    curl_config(nginx_config, tree, nginx.url(""), False)
    names = [name for name in ("beamlet", "curl-beamlet", "curl-nginx", "tar")
             if name in args.cases.split(",")]
    cases = {name: [] for name in names}
    for r in range(args.rounds):
        if "beamlet" in cases:
            cases["beamlet"].append(beamlet_case(sender, receiver, tree, count))
        receiver.clear_received()
        if "curl-beamlet" in cases:
            cases["curl-beamlet"].append(curl_case(
                beamlet_config, lambda: benchlib.cpu_seconds(receiver.proc.pid),
                os.path.join(receiver.received, tree_name), count))
        shutil.rmtree(os.path.join(nginx.root, tree_name), ignore_errors=True)
        if "curl-nginx" in cases:
            cases["curl-nginx"].append(curl_case(nginx_config, nginx.cpu_seconds,
                                                 os.path.join(nginx.root, tree_name), count))
        shutil.rmtree(os.path.join(nginx.root, tree_name), ignore_errors=True)
        if "tar" in cases:
            cases["tar"].append(tar_case(tree, os.path.join(args.workdir, "untarred"), count))
        print("  round %d: " % (r + 1) + "  ".join(
            "%s %.2fs" % (name, cases[name][-1].seconds) for name in names), flush=True)

    def med(name, field):
        return benchlib.median([getattr(c, field) for c in cases[name]])

    print("folder of %d files of 4 KiB (medians of %d):" % (count, args.rounds))
    print("  %-13s %9s %18s %18s %9s" % ("", "files/s", "server CPU us/file",
                                         "client CPU us/file", "pressure"))
    for name in names:
        print("  %-13s %9.0f %18.0f %18.0f %8.0f%%" % (
            name, count / med(name, "seconds"), 1e6 * med(name, "server_cpu") / count,
            1e6 * med(name, "client_cpu") / count, med(name, "pressure")))
    if "beamlet" in cases and "curl-nginx" in cases:
        print("  beamlet / curl-nginx: %.2f in files/s, %.2f in server CPU per file" % (
            med("curl-nginx", "seconds") / med("beamlet", "seconds"),
            med("beamlet", "server_cpu") / max(med("curl-nginx", "server_cpu"), 1e-9)),
            flush=True)
    receiver.clear_received()
    return med(names[0], "seconds")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--files", default="1000,10000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--parts", default="file,folder")
    parser.add_argument("--cases", default="beamlet,curl-beamlet,curl-nginx,tar",
                        help="which senders of the folder to measure")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    sender = Peer(args.beamlet, os.path.join(args.workdir, "sender"))
    receiver = Peer(args.beamlet, os.path.join(args.workdir, "receiver"))
    nginx = benchlib.Nginx(args.workdir)
    try:
        parts = args.parts.split(",")
        if "file" in parts:
            large_file(args, sender, receiver)
        if "folder" in parts:
            counts = [int(c) for c in args.files.split(",")]
            seconds = {c: many_files(args, sender, receiver, nginx, c) for c in counts}
            if len(counts) == 2:
                small, large = sorted(counts)
                print("time per file: %.3f ms at %d files, %.3f ms at %d files" % (
                    1000 * seconds[small] / small, small, 1000 * seconds[large] / large, large))
    finally:
        nginx.stop()
        sender.stop()
        receiver.stop()
        shutil.rmtree(args.workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
