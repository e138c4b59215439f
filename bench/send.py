"""The sending side over loopback: Beamlet's client uploading one large file to a Beamlet
server against curl uploading the same file to the same server, and a folder of many small files
sent from one Beamlet to another against `cp -r` of the same tree on the same disk.

Each figure is the median of several interleaved rounds."""

import argparse
import os
import queue
import shutil
import socket
import subprocess
import sys
import threading
import time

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


def many_files(args, sender, receiver, count):
    tree = os.path.join(args.workdir, "tree%d" % count)
    make_tree(tree, count, 4096)
    copy_target = os.path.join(args.workdir, "copy")
    beamlet, cp = [], []
    for r in range(args.rounds):
        receiver.clear_received()
        subprocess.run(["sync"])
        beamlet.append(timed_send(sender, "send-folder --to %s %s" % (receiver.address, tree),
                                  "(%d files) sent successfully!" % count))
        got = sum(len(f) for _, _, f in os.walk(os.path.join(receiver.received,
                                                             os.path.basename(tree))))
        if got != count:
            raise RuntimeError("received %d of %d files" % (got, count))
        shutil.rmtree(copy_target, ignore_errors=True)
        subprocess.run(["sync"])
        start = time.time()
        subprocess.run(["cp", "-r", tree, copy_target], check=True)
        cp.append(time.time() - start)
        print("  round %d: beamlet %.2fs  cp -r %.2fs" % (r + 1, beamlet[-1], cp[-1]), flush=True)
    rate = count / benchlib.median(beamlet)
    print("folder of %d files of 4 KiB: beamlet %.0f files/s, cp -r %.0f files/s (median of %d)"
          % (count, rate, count / benchlib.median(cp), args.rounds), flush=True)
    shutil.rmtree(copy_target, ignore_errors=True)
    receiver.clear_received()
    return benchlib.median(beamlet)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--files", default="1000,10000")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--parts", default="file,folder")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    sender = Peer(args.beamlet, os.path.join(args.workdir, "sender"))
    receiver = Peer(args.beamlet, os.path.join(args.workdir, "receiver"))
    try:
        parts = args.parts.split(",")
        if "file" in parts:
            large_file(args, sender, receiver)
        if "folder" in parts:
            counts = [int(c) for c in args.files.split(",")]
            seconds = {c: many_files(args, sender, receiver, c) for c in counts}
            if len(counts) == 2:
                small, large = sorted(counts)
                print("time per file: %.3f ms at %d files, %.3f ms at %d files" % (
                    1000 * seconds[small] / small, small, 1000 * seconds[large] / large, large))
    finally:
        sender.stop()
        receiver.stop()
        shutil.rmtree(args.workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
