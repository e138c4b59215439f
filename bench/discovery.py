"""bench/discovery: see the shell script beside it. Builds one bridge in a switch namespace and
one namespace per host (veth renamed eth0, 192.0.2.0/24), runs a headless program in each on the
default ports, and removes every namespace at the end."""

import argparse
import os
import re
import shutil
import subprocess
import threading
import time

from benchlib import beamlet_environment, median

PREFIX = "bltbench%d-" % os.getpid()


def ip(*args):
    subprocess.run(["ip"] + list(args), check=True, capture_output=True)


class Lan:
    def __init__(self):
        self.namespaces = []
        self.switch = PREFIX + "sw"
        self.add_namespace(self.switch)
        ip("-n", self.switch, "link", "add", "br0", "type", "bridge")
        ip("-n", self.switch, "link", "set", "br0", "up")

    def add_namespace(self, name):
        ip("netns", "add", name)
        self.namespaces.append(name)
        ip("-n", name, "link", "set", "lo", "up")

    def add_host(self, number):
        name = PREFIX + "h%d" % number
        self.add_namespace(name)
        ip("link", "add", "name", "eth0", "netns", name, "type", "veth",
           "peer", "name", "h%d" % number, "netns", self.switch)
        ip("-n", self.switch, "link", "set", "h%d" % number, "master", "br0", "up")
        ip("-n", name, "addr", "add", "192.0.2.%d/24" % (10 + number), "dev", "eth0")
        ip("-n", name, "link", "set", "eth0", "up")
        return name, "192.0.2.%d" % (10 + number)

    def remove(self):
        for name in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", name], capture_output=True)


class Program:
    """A headless program in a host namespace; its lines with the time each arrived."""

    def __init__(self, exe, workdir, ns, address):
        self.address = address
        self.ns = ns
        home = os.path.join(workdir, ns)
        os.makedirs(home, exist_ok=True)
        env = beamlet_environment(home, 8080, 8081)
        env["BEAMLET_DISCOVERY"] = "on"
        self.lines = []
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns, exe, "--headless"], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append((time.monotonic(), line))

    def first(self, pattern, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for when, line in list(self.lines):
                if re.search(pattern, line):
                    return when
            time.sleep(0.01)
        raise RuntimeError("%s never printed %r:\n%s" % (
            self.ns, pattern, "".join(line for _, line in self.lines)))

    def udp_sent(self):
        """UDP datagrams this host has sent: only the program sends any in its namespace."""
        out = subprocess.run(["ip", "netns", "exec", self.ns, "cat", "/proc/net/snmp"],
                             capture_output=True, text=True, check=True).stdout
        names, values = [line.split() for line in out.splitlines() if line.startswith("Udp:")]
        return int(values[names.index("OutDatagrams")])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def listed(address):
    return r"Nearby: .* \(%s," % re.escape(address)


def run_size(exe, workdir, hosts, rest_seconds):
    lan = Lan()
    programs = []
    try:
        for number in range(hosts):
            ns, address = lan.add_host(number)
            programs.append((ns, address))
        running = [Program(exe, workdir, ns, address) for ns, address in programs[:-1]]
        for program in running:
            program.first("Server running on")
        # Everyone lists everyone before the newcomer starts.
        for program in running:
            for other in running:
                if other is not program:
                    program.first(listed(other.address))
        # Past the others' hello burst: what remains is the newcomer's own announcement.
        time.sleep(3.5)
        ns, address = programs[-1]
        newcomer = Program(exe, workdir, ns, address)
        start_up = newcomer.first("Server running on") - newcomer.started
        listed_by_all = max(p.first(listed(address)) for p in running) - newcomer.started
        lists_all = max(newcomer.first(listed(p.address)) for p in running) - newcomer.started
        running.append(newcomer)

        rate = None
        if rest_seconds > 0:
            time.sleep(5)  # the newcomer's burst is over
            before = [p.udp_sent() for p in running]
            time.sleep(rest_seconds)
            after = [p.udp_sent() for p in running]
            rate = median([(a - b) * 60.0 / rest_seconds for a, b in zip(after, before)])
        return start_up, listed_by_all, lists_all, rate
    finally:
        for program in locals().get("running", []):
            program.stop()
        lan.remove()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--hosts", default="2,8,32")
    parser.add_argument("--rest-seconds", type=int, default=60)
    options = parser.parse_args()
    if os.geteuid() != 0:
        raise SystemExit("bench/discovery needs root to make network namespaces")
    shutil.rmtree(options.workdir, ignore_errors=True)

    print("| hosts | newcomer's start-up | listed by all others | lists all others "
          "| listed / start-up | datagrams per host per minute at rest |")
    print("|---|---|---|---|---|---|")
    for hosts in [int(n) for n in options.hosts.split(",")]:
        start_up, listed_by_all, lists_all, rate = run_size(
            options.beamlet, options.workdir, hosts, options.rest_seconds)
        print("| %d | %.2f s | %.2f s | %.2f s | %.2f | %s |" % (
            hosts, start_up, listed_by_all, lists_all, listed_by_all / start_up,
            "%.1f" % rate if rate is not None else "-"), flush=True)


if __name__ == "__main__":
    main()
