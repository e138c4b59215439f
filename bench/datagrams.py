"""Remote-control datagrams into Beamlet over loopback, from a paired device.

Finds the highest rate at which Beamlet takes "M,1,1" datagrams with none lost (lost = dropped
by the kernel at Beamlet's full socket buffer), then compares Beamlet's CPU time per datagram
with a plain C receive loop's over the same burst."""

import argparse
import json
import os
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

PAYLOAD = "M,1,1"
TARGET_RATE = 50000
TARGET_RATIO = 3.0


def build_tools(source_dir, workdir):
    tools = {}
    for name in ("udp_blast", "udp_sink"):
        exe = os.path.join(workdir, name)
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-o", exe,
                        os.path.join(source_dir, name + ".c")], check=True)
        tools[name] = exe
    return tools


def blast(tools, port, rate, count):
    out = subprocess.run([tools["udp_blast"], str(port), str(rate), str(count), PAYLOAD],
                         capture_output=True, text=True, check=True).stdout.split()
    return int(out[1]), float(out[5])


def wait_drained(port, timeout=10.0):
    """Waits until the socket's queue is empty, so every datagram not dropped has been read."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if benchlib.udp_socket_stats(port)[0] == 0:
            time.sleep(0.05)  # the last read datagram is still being handled
            return True
        time.sleep(0.01)
    return False


def beamlet_burst(tools, beamlet, rate, count):
    """Sends `count` datagrams at `rate`; returns (sent, lost, Beamlet's CPU seconds, seconds)."""
    _, drops_before = benchlib.udp_socket_stats(beamlet.udp_port)
    cpu_before = benchlib.cpu_seconds(beamlet.pid)
    sent, seconds = blast(tools, beamlet.udp_port, rate, count)
    if not wait_drained(beamlet.udp_port):
        raise RuntimeError("Beamlet did not empty its socket within 10 s")
    cpu = benchlib.cpu_seconds(beamlet.pid) - cpu_before
    _, drops_after = benchlib.udp_socket_stats(beamlet.udp_port)
    return sent, drops_after - drops_before, cpu, seconds


def sink_burst(tools, rate, count):
    """The same burst into the plain receive loop: (sent, received, lost, CPU seconds)."""
    port = benchlib.free_port(benchlib.socket.SOCK_DGRAM)
    sink = subprocess.Popen([tools["udp_sink"], str(port), str(count), "500"],
                            stdout=subprocess.PIPE, text=True)
    try:
        if sink.stdout.readline().strip() != "ready":
            raise RuntimeError("udp_sink did not start")
        sent, _ = blast(tools, port, rate, count)
        out = sink.stdout.readline().split()
        sink.wait(30)
    finally:
        if sink.poll() is None:
            sink.kill()
            sink.wait()
    # The sink's socket is gone by now: whatever it did not count was lost.
    return sent, int(out[1]), sent - int(out[1]), float(out[3])


def pair(beamlet):
    request = urllib.request.Request(beamlet.url("/connect"), method="POST",
                                     data=json.dumps({"name": "bench"}).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        if response.status != 200:
            raise RuntimeError("pairing answered %d" % response.status)
    # A stranger joins only once the user allows it; remote control is for listed devices.
    beamlet.command("allow 127.0.0.1")
    beamlet.command("devices")
    if not beamlet.wait_for_output("1. bench (127.0.0.1"):
        raise RuntimeError("the bench device was not allowed:\n" + "".join(beamlet.lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--rates", default="10000,20000,50000,100000,200000",
                        help="datagrams per second to try, each for --step-seconds")
    parser.add_argument("--step-seconds", type=float, default=1.0)
    parser.add_argument("--cost-count", type=int, default=50000,
                        help="datagrams in the burst whose CPU cost is compared")
    parser.add_argument("--cost-rate", type=int, default=25000)
    args = parser.parse_args()

    os.makedirs(args.workdir, exist_ok=True)
    tools = build_tools(os.path.dirname(os.path.abspath(__file__)), args.workdir)
    rates = [int(r) for r in args.rates.split(",")]

    home = os.path.join(args.workdir, "home")
    beamlet = benchlib.Beamlet(args.beamlet, home)
    try:
        benchlib.wait_udp_bound(beamlet.udp_port)
        # Before pairing Beamlet reads and ignores them: the price of turning a stranger away.
        sent, lost, cpu, _ = beamlet_burst(tools, beamlet, args.cost_rate, args.cost_count)
        unpaired_us = cpu / max(1, sent - lost) * 1e6
        pair(beamlet)

        print("Beamlet, \"%s\" from a paired device (loopback), %.1f s per rate:"
              % (PAYLOAD, args.step_seconds))
        print("  %10s %10s %8s %9s %9s" % ("rate/s", "sent", "lost", "cpu s", "us/dgram"))
        best = 0
        for rate in rates:
            count = int(rate * args.step_seconds)
            sent, lost, cpu, seconds = beamlet_burst(tools, beamlet, rate, count)
            handled = sent - lost
            print("  %10d %10d %8d %9.3f %9.2f%s"
                  % (rate, sent, lost, cpu, cpu / max(1, handled) * 1e6,
                     "" if seconds < args.step_seconds * 1.2
                     else "  (sender managed only %.0f/s)" % (sent / seconds)))
            if lost == 0 and seconds < args.step_seconds * 1.2:
                best = max(best, rate)

        n = args.cost_count
        b_sent, b_lost, b_cpu, _ = beamlet_burst(tools, beamlet, args.cost_rate, n)
        s_sent, s_received, s_lost, s_cpu = sink_burst(tools, args.cost_rate, n)
        b_us = b_cpu / max(1, b_sent - b_lost) * 1e6
        s_us = s_cpu / max(1, s_received) * 1e6
        ratio = b_us / s_us if s_us > 0 else float("inf")

        print()
        print("Cost per datagram, burst of %d at %d/s:" % (n, args.cost_rate))
        print("  Beamlet (paired)     %7.2f us  (lost %d)" % (b_us, b_lost))
        print("  Beamlet (unpaired)   %7.2f us  (read and ignored)" % unpaired_us)
        print("  plain C recv loop    %7.2f us  (received %d of %d, lost %d)"
              % (s_us, s_received, s_sent, s_lost))
        print("  ratio Beamlet/plain  %7.2fx  (target <= %.0fx)  %s"
              % (ratio, TARGET_RATIO, "OK" if ratio <= TARGET_RATIO else "MISSED"))
        print()
        print("Highest rate with none lost: %d datagrams/s  (target >= %d)  %s"
              % (best, TARGET_RATE, "OK" if best >= TARGET_RATE else "MISSED"))
    finally:
        beamlet.stop()


if __name__ == "__main__":
    main()
