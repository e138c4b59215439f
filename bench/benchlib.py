"""Shared pieces of the benchmarks: ports, processes, statistics. Loopback only."""

import os
import shutil
import signal
import socket
import statistics
import subprocess
import threading
import time


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, timeout=10.0):
    """Waits until something listens on TCP `port`, without connecting to it (a one-shot
    listener such as socat would take the probe for its client)."""
    needle = ":%04X" % port
    deadline = time.time() + timeout
    while time.time() < deadline:
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(needle) and fields[3] == "0A":
                    return
        time.sleep(0.01)
    raise RuntimeError("nothing listens on port %d" % port)


def proc_status_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise RuntimeError("%s missing for %d" % (key, pid))


def reset_peak_rss(pid):
    """Makes VmHWM start again from the current resident size."""
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")


def child_pid(parent, name, timeout=10.0):
    """The pid of `parent`'s descendant whose command is `name` (for programs run under strace)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["pgrep", "-P", str(parent), "-x", name[:15]],
                             capture_output=True, text=True).stdout.split()
        if out:
            return int(out[0])
        time.sleep(0.01)
    raise RuntimeError("no child %s of %d" % (name, parent))


def slowed(command, delay_us):
    """The command run under strace with every write/pwrite64 delayed by `delay_us`: slow
    storage as the program sees it. Only those calls stop (seccomp filter)."""
    return ["strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null",
            "-e", "trace=write,pwrite64",
            "-e", "inject=write,pwrite64:delay_enter=%d" % delay_us] + command


def beamlet_environment(home, http_port, udp_port):
    """A Beamlet kept in `home`, on the given loopback ports, sending nothing off the machine."""
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "BEAMLET_HTTP_PORT": str(http_port),
        "BEAMLET_UDP_PORT": str(udp_port),
        # A closed loopback port: the route probe fails at once and sends nothing anywhere.
        "BEAMLET_ROUTE_PROBE": "127.0.0.1:%d" % free_port(),
        # No announcements on the machine's real network.
        "BEAMLET_DISCOVERY": "off",
        "QT_QPA_PLATFORM": "offscreen",
    })
    return env


class Beamlet:
    """A headless Beamlet on free loopback ports with its own home folder."""

    def __init__(self, exe, home, wrap=None, loop_probe=None):
        self.http_port = free_port()
        self.udp_port = free_port(socket.SOCK_DGRAM)
        os.makedirs(home, exist_ok=True)
        env = beamlet_environment(home, self.http_port, self.udp_port)
        if loop_probe:
            env["BEAMLET_LOOP_PROBE"] = loop_probe
        command = [exe, "--headless"]
        if wrap:
            command = wrap(command)
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self._ready.wait(30):
            self.stop()
            raise RuntimeError("Beamlet did not start:\n" + "".join(self.lines))
        self.pid = child_pid(self.proc.pid, "beamlet") if wrap else self.proc.pid

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)
            if "Server running on" in line:
                self._ready.set()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.http_port, path)

    def command(self, line):
        """Types one line into its console."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for_output(self, text, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(text in line for line in list(self.lines)):
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        if self.proc.poll() is None:
            target = self.pid if getattr(self, "pid", None) else self.proc.pid
            os.kill(target, signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def start_beamlet(exe, home, **options):
    """A started Beamlet; a free port another program took meanwhile is replaced."""
    for attempt in range(5):
        try:
            return Beamlet(exe, home, **options)
        except RuntimeError as error:
            if "already in use" not in str(error) or attempt == 4:
                raise


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[index]


def median(values):
    return statistics.median(values) if values else 0.0


def write_random_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = 4 << 20
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(block, left)
            f.write(os.urandom(n))
            left -= n


def udp_socket_stats(port):
    """(queued bytes, dropped datagrams) summed over the UDP sockets bound to local `port`,
    from /proc/net/udp and udp6. Drops count datagrams the kernel threw away because the
    receiving socket's buffer was full."""
    needle = ":%04X" % port
    queued = drops = 0
    found = False
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as f:
                lines = f.readlines()[1:]
        except FileNotFoundError:
            continue
        for line in lines:
            fields = line.split()
            if fields[1].endswith(needle):
                found = True
                queued += int(fields[4].split(":")[1], 16)
                drops += int(fields[-1])
    if not found:
        raise RuntimeError("no UDP socket on port %d" % port)
    return queued, drops


def cpu_seconds(pid):
    """User plus system CPU time of process `pid` so far (all its threads)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (stat field 3); utime and stime are stat fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_seconds(pid):
    """Time process `pid` has spent on a CPU so far (all its threads), from the scheduler's own
    nanosecond count: utime and stime move in 10 ms ticks, too coarse for short rounds."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def wait_udp_bound(port, timeout=10.0):
    """Waits until a UDP socket is bound to local `port` (Beamlet binds it after announcing
    its HTTP server)."""
    deadline = time.time() + timeout
    while True:
        try:
            return udp_socket_stats(port)
        except RuntimeError:
            if time.time() >= deadline:
                raise
            time.sleep(0.01)


def descendants(pid):
    """`pid` and every process below it."""
    found = [pid]
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                for child in f.read().split():
                    found.extend(descendants(int(child)))
        except FileNotFoundError:
            pass
    return found


def tree_cpu_seconds(pid):
    """CPU time of `pid` and its descendants (nginx's master and worker)."""
    total = 0.0
    for p in descendants(pid):
        try:
            total += cpu_seconds(p)
        except FileNotFoundError:
            pass
    return total


def run_measured(command, **popen):
    """Runs `command` to its end: (stdout, CPU seconds it used). Its own figure, not every
    child's, so a server started earlier is not counted in."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, **popen)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    proc.stdout.close()
    if proc.returncode != 0:
        raise RuntimeError("%s failed: %d" % (command[0], proc.returncode))
    return out, usage.ru_utime + usage.ru_stime


class Pressure:
    """How much of the time some runnable task waited for a CPU (/proc/pressure/cpu "some"),
    between start and stop: the machine is shared, and this tells a quiet run from a busy one."""

    @staticmethod
    def _stalled_us():
        try:
            with open("/proc/pressure/cpu") as f:
                return int(f.readline().split("total=")[1])
        except (OSError, IndexError):
            return None

    def __init__(self):
        self.wall = time.time()
        self.stalled = self._stalled_us()

    def percent(self):
        now = self._stalled_us()
        if now is None or self.stalled is None:
            return float("nan")
        return 100.0 * (now - self.stalled) / 1e6 / max(time.time() - self.wall, 1e-6)


NGINX_CONF = """
worker_processes 1;
daemon off;
user root root;
error_log {dir}/error.log;
pid {dir}/nginx.pid;
events {{ worker_connections 64; }}
http {{
    access_log off;
    keepalive_requests 1000000;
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


class Nginx:
    """nginx taking WebDAV PUTs into {workdir}/nginx/root on a free loopback port."""

    def __init__(self, workdir, wrap=None):
        self.dir = os.path.join(workdir, "nginx")
        shutil.rmtree(self.dir, ignore_errors=True)
        for sub in ("body", "root"):
            os.makedirs(os.path.join(self.dir, sub))
        self.root = os.path.join(self.dir, "root")
        self.port = free_port()
        conf = os.path.join(self.dir, "nginx.conf")
        with open(conf, "w") as f:
            f.write(NGINX_CONF.format(dir=self.dir, port=self.port))
        command = ["nginx", "-e", os.path.join(self.dir, "error.log"), "-c", conf]
        self.proc = subprocess.Popen(wrap(command) if wrap else command,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_listening(self.port)
        except RuntimeError:
            with open(os.path.join(self.dir, "error.log")) as f:
                raise RuntimeError("nginx did not start: " + f.read())
        self.pid = None
        deadline = time.time() + 10
        while self.pid is None:
            try:
                with open(os.path.join(self.dir, "nginx.pid")) as f:
                    self.pid = int(f.read())
            except (FileNotFoundError, ValueError):
                if time.time() > deadline:
                    raise
                time.sleep(0.01)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def cpu_seconds(self):
        return tree_cpu_seconds(self.pid)

    def stop(self):
        # Signal nginx itself: strace, when it wraps the server, does not pass SIGTERM on.
        os.kill(self.pid, signal.SIGTERM)
        self.proc.wait()
