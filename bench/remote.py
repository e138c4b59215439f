"""The remote page's pointer path against the datagram path, on one program under its own Xvfb.

Page: headless Chromium at a phone's size; each move is a touch event dispatched into the page,
and its latency runs from the page's pointermove (its own timestamp, on the wall clock) to the
X server's MotionNotify for the pointer the program moved (read by this script's own X client).
Datagrams: "M,2,0" sent from here, from the send to the MotionNotify, at the pace the page's
moves just came (a phone sends at its own frame rate too): the program then wakes as often for
either path, and a wake-up after a quiet gap costs far more than one in a busy stream. Prints the
median and p99 latency of each and the program's CPU time per 1000 moves (the scheduler's
count, its idle CPU over the round's length taken out), with the ratios page / datagram and the
machine's CPU pressure over the run."""

import argparse
import ctypes
import os
import socket
import sys
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tests", "browser"))
import benchlib  # noqa: E402
from browser_support import Browser, Program, XDisplay  # noqa: E402

MOTION_NOTIFY = 6
POINTER_MOTION_MASK = 1 << 6

RECORD_MOVES = """
window.benchMoves = [];
document.getElementById('touchpad').addEventListener('pointermove', (event) => {
  benchMoves.push([performance.timeOrigin + event.timeStamp,
                   performance.timeOrigin + performance.now()]);
});
"""


class MotionWatch:
    """Wall-clock times (ms) at which the X server reported the pointer moving."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.x11.XSelectInput(self.dpy, self.x11.XDefaultRootWindow(self.dpy),
                              POINTER_MOTION_MASK)
        self.x11.XFlush(self.dpy)
        self.times = []
        self.lock = threading.Lock()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        event = ctypes.create_string_buffer(192)
        while True:
            self.x11.XNextEvent(self.dpy, event)
            now = time.time() * 1000
            if ctypes.c_int.from_buffer(event).value == MOTION_NOTIFY:
                with self.lock:
                    self.times.append(now)

    def count(self):
        with self.lock:
            return len(self.times)

    def wait_beyond(self, count, timeout=5.0):
        deadline = time.monotonic() + timeout
        while self.count() <= count:
            if time.monotonic() > deadline:
                raise RuntimeError("the pointer did not move")
            time.sleep(0.0002)
        with self.lock:
            return self.times[count]


def page_round(browser, watch, moves):
    cx, cy = browser.centre_of(browser.find("#touchpad"))
    browser.driver.execute_script("benchMoves = [];")
    seen = []
    x = cx - 100
    browser.touch("start", [(x, cy, 0)])
    x += 20  # beyond the slop: the drag has begun
    before = watch.count()
    browser.touch("move", [(x, cy, 0)])
    watch.wait_beyond(before)
    browser.driver.execute_script("benchMoves = [];")
    for i in range(moves):
        x += 2 if i % 100 < 50 else -2
        before = watch.count()
        browser.touch("move", [(x, cy, 0)])
        seen.append(watch.wait_beyond(before))
    browser.touch("end", [])
    sent = browser.driver.execute_script("return benchMoves")
    page_round.gaps = [b - a for a, b in zip(seen, seen[1:])]
    # From the event's own time, and from when the page's handler ran: the difference is the
    # browser's input pipeline (headless Chromium hands touch moves on at its next frame).
    return ([arrived - start for (start, _), arrived in zip(sent, seen)],
            [arrived - handled for (_, handled), arrived in zip(sent, seen)])


def datagram_round(port, watch, moves, gaps):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    latencies = []
    next_send = time.monotonic()
    for i in range(moves):
        next_send += gaps[i % len(gaps)] / 1000 if gaps else 0
        time.sleep(max(0.0, next_send - time.monotonic()))
        payload = b"M,2,0" if i % 100 < 50 else b"M,-2,0"
        before = watch.count()
        start = time.time() * 1000
        sock.sendto(payload, ("127.0.0.1", port))
        latencies.append(watch.wait_beyond(before) - start)
    sock.close()
    return latencies, latencies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--moves", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=30.0)
    args = parser.parse_args()

    x = XDisplay()
    program = Program(executable=args.beamlet, extra_env={"DISPLAY": x.display})
    browser = Browser(phone=True)
    try:
        watch = MotionWatch(x.display)
        browser.open(program.url("/remote"))
        browser.wait_until(lambda: browser.find("#allowButton").is_displayed(), message="page")
        browser.press(browser.find("#allowButton"))
        program.wait_for_output("Pairing request: Web Browser")
        program.command("allow 127.0.0.1")
        browser.wait_until(lambda: browser.find("#touchpad").is_displayed(), message="touchpad")
        browser.driver.execute_script(RECORD_MOVES)

        # What the program spends doing nothing (its timers, the clipboard watch) is taken out:
        # a page round lasts far longer than a datagram round, at the browser's pace.
        pressure = benchlib.Pressure()
        idle_before = benchlib.run_seconds(program.process.pid)
        idle_start = time.monotonic()
        time.sleep(args.idle_seconds)
        idle_rate = ((benchlib.run_seconds(program.process.pid) - idle_before)
                     / (time.monotonic() - idle_start))

        results = {"page": ([], [], []), "datagram": ([], [], [])}
        for _ in range(args.rounds):
            # The page first: the datagrams follow its pace.
            for name in ("page", "datagram"):
                cpu_before = benchlib.run_seconds(program.process.pid)
                round_start = time.monotonic()
                if name == "page":
                    latencies, handled = page_round(browser, watch, args.moves)
                else:
                    latencies, handled = datagram_round(program.udp_port, watch, args.moves,
                                                        page_round.gaps)
                cpu = benchlib.run_seconds(program.process.pid) - cpu_before
                cpu = max(0.0, cpu - idle_rate * (time.monotonic() - round_start))
                results[name][0].extend(latencies)
                results[name][1].extend(handled)
                results[name][2].append(cpu * 1000 / args.moves * 1000)

        print("%d moves x %d rounds each, interleaved, datagrams at the page's pace; idle CPU "
              "%.2f ms/s taken out; CPU pressure %.0f %%"
              % (args.moves, args.rounds, idle_rate * 1000, pressure.percent()))
        figures = {}
        for name, (latencies, handled, cpu) in results.items():
            figures[name] = (benchlib.median(latencies), benchlib.percentile(latencies, 99),
                             benchlib.median(handled), benchlib.percentile(handled, 99),
                             benchlib.median(cpu))
            print("%-9s from input: median %6.2f ms p99 %6.2f ms; from the page's handler: "
                  "median %6.2f ms p99 %6.2f ms; program CPU %6.1f ms / 1000 moves (%s)"
                  % ((name,) + figures[name] + (", ".join("%.0f" % c for c in cpu),)))
        page, datagram = figures["page"], figures["datagram"]
        print("page / datagram: from the handler median %.2fx, p99 %.2fx; CPU %.2fx" % (
            page[2] / datagram[0], page[3] / datagram[1], page[4] / datagram[4]))
    finally:
        browser.quit()
        program.stop()
        x.stop()


if __name__ == "__main__":
    main()
