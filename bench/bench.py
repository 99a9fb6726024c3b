#!/usr/bin/env python3
"""Benchmark of the installer against the floor of its work.

Builds its own packages, runs Install.exe and UnInstall.exe under Wine against Limit.exe (a
program that only writes the blob out of its resource and inflates each member with zlib, and
for the uninstall only deletes the files), and prints one table: wall and CPU time (the process's
and the wine server's), MB/s, peak anonymous and total memory, with minimum and median over the
runs, and the ratios against the limit. A second floor inflates straight from the package's
mapped resource without writing the blob out (the physical limit of the format). Then the package
builder against gzip -9 (and pigz -9) on the same bytes, and the wine-server requests per file of
an install against the limit.

Two heavy workloads run only without --quick, or when --only names them: data-3GiB, a package
whose 3 GiB of incompressible files go into a data file beside it (skipped with a message when
the disk lacks the room; its floor reads the data file, and the check of its digest is timed on
its own), and tiny-1m, a million tiny files, install only.

Usage: bench/bench.py [--quick] [--runs N] [--only NAME[,NAME...]] [--no-trace]
"""
import argparse
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIN_BUILD = os.path.join(ROOT, "build", "x86_64")
PKGBUILD = os.path.join(ROOT, "build", "host", "bin", "pkgbuild")
WORK = os.path.join(ROOT, "build", "bench")  # drive Z: of the bench's own Wine prefix
PREFIX = os.path.join(WORK, "wineprefix")
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TARGET_UNIX = os.path.join(PREFIX, "drive_c", "bench", "target")
TARGET = "C:\\bench\\target"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
MIB = 1024 * 1024


def wine_env():
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def prepare_prefix():
    if not os.path.exists(os.path.join(PREFIX, "system.reg")) or os.readlink(
            os.path.join(PREFIX, "dosdevices", "z:")) != WORK:
        os.makedirs(PREFIX, exist_ok=True)
        subprocess.run([WINE, "wineboot", "-i"], env=wine_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], env=wine_env())
        z = os.path.join(PREFIX, "dosdevices", "z:")
        if os.path.lexists(z):
            os.remove(z)
        os.symlink(WORK, z)
    os.makedirs(os.path.join(PREFIX, "drive_c", "bench"), exist_ok=True)


def start_server(extra=(), stderr=subprocess.DEVNULL):
    subprocess.run([WINESERVER, "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([WINESERVER, "-w"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = subprocess.Popen([WINESERVER, "-f", "-p", *extra], env=wine_env(), stdout=subprocess.DEVNULL,
                              stderr=stderr)
    time.sleep(0.3)
    subprocess.run([WINE, "cmd.exe", "/c", "exit"], env=wine_env(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return server


def stop_server(server):
    subprocess.run([WINESERVER, "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()


def process_cpu(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def running_pids():
    return {int(name) for name in os.listdir("/proc") if name.isdigit()}


def in_prefix(pid):
    """Whether the process runs in the bench's own Wine prefix."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            return f"WINEPREFIX={PREFIX}".encode() in environ.read().split(b"\0")
    except OSError:
        return False


class Sampler(threading.Thread):
    """Peak anonymous and total resident memory of one program and the Windows programs it starts
    (an uninstaller works in a copy of itself while the program started waits), summed over them
    and sampled every few milliseconds. Wine starts a program detached from its starter, so the
    programs started are the processes of the bench's prefix that were not running before."""

    # Before: the processes running before the program started; None for a program that is no
    # Windows program (the builder, the compressors), whose memory is its own alone.
    def __init__(self, pid, before=None):
        super().__init__(daemon=True)
        self.pid, self.anon, self.total, self.done = pid, 0, 0, False
        self.before = None if before is None else before | {pid}

    def run(self):
        tick, pids = 0, [self.pid]
        while not self.done:
            # New processes are looked for less often than memory is read: listing them costs more.
            if self.before is not None and tick % 10 == 0:
                for pid in running_pids() - self.before:
                    self.before.add(pid)
                    if in_prefix(pid):
                        pids.append(pid)
            tick += 1
            anon = total = 0
            for pid in pids:
                try:
                    with open(f"/proc/{pid}/status") as status:
                        for line in status:
                            if line.startswith("RssAnon:"):
                                anon += int(line.split()[1]) * 1024
                            elif line.startswith("VmHWM:"):
                                total += int(line.split()[1]) * 1024
                except (FileNotFoundError, ProcessLookupError):
                    if pid == self.pid:
                        return
            self.anon, self.total = max(self.anon, anon), max(self.total, total)
            time.sleep(0.005)


def measure(command, server, stdin_text="\r\n\r\n\r\n\r\n", cwd=None, expect=0):
    """Runs one Windows program; returns wall, process CPU, server CPU, peak anon, peak total."""
    server_before = process_cpu(server.pid)
    before = running_pids()
    start = time.monotonic()
    process = subprocess.Popen([WINE, *command], env=wine_env(), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd or WORK)
    sampler = Sampler(process.pid, before)
    sampler.start()
    process.stdin.write(stdin_text.encode())
    process.stdin.close()
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    sampler.done = True
    sampler.join()
    server_cpu = process_cpu(server.pid) - server_before
    if process.returncode != expect:
        raise RuntimeError(f"{' '.join(command)} ended with {process.returncode}:\n{output.decode(errors='replace')}")
    return dict(wall=wall, cpu=usage.ru_utime + usage.ru_stime, server=server_cpu, anon=sampler.anon,
                total=sampler.total, output=output)


# --- Workloads ------------------------------------------------------------------------------------

def mixed_bytes(rng, size):
    """Bytes that zlib -9 packs to about 60-65 %: random runs between runs of text."""
    text = b"The quick brown fox jumps over the lazy installer; " * 40
    chunks, left = [], size
    while left > 0:
        random_part = rng.randbytes(2500)
        chunk = (random_part + text[:1596])[:min(4096, left)]
        chunks.append(chunk)
        left -= len(chunk)
    return b"".join(chunks)


def text_bytes(rng, size):
    words = [b"alpha", b"beta", b"gamma", b"delta", b"install", b"package", b"folder", b"value", b"\r\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


class Workload:
    """data_file: the package keeps its blob in a data file beside it; install_only: no uninstall
    is measured (the benchmark removes the installed files and the registration); heavy: one run,
    left out of --quick unless --only names it, its files removed when it ends; disk_bytes: the
    free disk it needs at its peak."""

    def __init__(self, name, files, values=0, one_folder=False, data_file=False, install_only=False, heavy=False,
                 disk_bytes=0):
        self.name, self.files, self.values, self.one_folder = name, files, values, one_folder
        self.data_file, self.install_only, self.heavy, self.disk_bytes = data_file, install_only, heavy, disk_bytes
        self.folder = os.path.join(WORK, "src", name)

    def generate(self):
        """Writes the source files and the project; returns (project file, total bytes)."""
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        groups = {}
        total = 0
        for relative, data in self.files():
            path = os.path.join(self.folder, *relative.split("\\"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                # A large file comes as a function that writes it in pieces and returns its size.
                total += data(out) if callable(data) else out.write(data)
            folder, _, name = relative.rpartition("\\")
            groups.setdefault(folder, []).append(name)
        shutil.copy(os.path.join(WORK, "bin", "UnInstall.exe"), os.path.join(self.folder, "UnInstall.exe"))
        lines = [f'<qiv version="205" id="VarnelBench{self.name}" name="Bench {self.name}" '
                 f'instpath="C:\\bench\\target" instpathedit="1" uninstall="1">']
        lines.append('<group name="Program" path="[Install Path]" filedeletion="1" dirdeletion="1">')
        lines.append('<file source="UnInstall.exe">UnInstall.exe</file>')
        lines.append('</group>')
        for folder, names in sorted(groups.items()):
            path = "[Install Path]" + ("\\" + folder if folder else "")
            lines.append(f'<group name="{folder or "Files"}" path="{path}" filedeletion="1" dirdeletion="1">')
            for name in names:
                source = (folder + "\\" if folder else "") + name
                lines.append(f'<file source="{source}">{name}</file>')
            lines.append('</group>')
        if self.values:
            lines.append('<regrootkey hkey="$80000001"><regkey name="Software">'
                         '<regkey name="VarnelBench" deletable="1"><regkey name="Values" deletable="1">')
            for i in range(self.values):
                lines.append(f'<regdata name="v{i}" type="1">value {i}</regdata>')
            lines.append('</regkey></regkey></regkey></regrootkey>')
        lines.append('</qiv>')
        project = os.path.join(self.folder, "Project.xml")
        with open(project, "w", newline="\r\n") as out:
            out.write("\n".join(lines) + "\n")
        return project, total


def big_file(size):
    def files():
        yield "Big.bin", mixed_bytes(random.Random(1), size)
    return files


def random_files(count, size):
    """Files that zlib cannot pack, so that they are stored and the data file is as large as
    they are. One random pool, written again and again: deflate sees 32 KiB back, so a repeat
    64 MiB away is as new to it, and the bytes cost no more than the writing."""
    def files():
        pool = random.Random(3).randbytes(64 * MIB)
        for i in range(count):
            def write(out, seed=i):
                # Each file starts at another place in the pool, so that no two are the same.
                start = (seed * 7919 * 4096) % len(pool)
                rotated = pool[start:] + pool[:start]
                for _ in range(size // len(pool)):
                    out.write(rotated)
                return size
            yield f"Big{i}.bin", write
    return files


def many_files(count, folders, low, high):
    def files():
        rng = random.Random(2)
        for i in range(count):
            yield f"d{i % folders:03d}\\f{i:06d}.txt", text_bytes(rng, rng.randint(low, high))
    return files


def tiny_files(count, per_folder):
    def files():
        for i in range(count):
            folder = f"d{i // per_folder:03d}\\" if per_folder < count else "one\\"
            yield f"{folder}t{i:06d}.txt", b"tiny file %d\r\n" % i
    return files


GIB = 1024 * MIB
# What a heavy workload leaves free on the disk at its peak for the others sharing the machine.
DISK_TO_SPARE = 4 * GIB


def heavy_workloads():
    """Minutes each and gigabytes of disk: they run once, their sources go as soon as the package
    is built, and everything they wrote is removed when they end, also when they fail."""
    # Peaks: the 3 GiB of sources and the data file; then the data file and the installed files.
    return [Workload("data-3GiB", random_files(3, GIB), heavy=True, data_file=True, disk_bytes=6 * GIB),
            # A tiny file takes a 4 KiB block: the sources, then the installed files, 4 GiB each.
            Workload("tiny-1m", tiny_files(1000000, 1000), heavy=True, install_only=True,
                     disk_bytes=5 * GIB)]


def workloads(quick):
    if quick:
        return [Workload("big-8MiB", big_file(8 * MIB)),
                Workload("files-500", many_files(500, 10, 1024, 16 * 1024)),
                Workload("tiny-1k", tiny_files(1000, 1000)),
                Workload("values-1k", lambda: iter(()), values=1000)] + heavy_workloads()
    return [Workload("big-256MiB", big_file(256 * MIB)),
            Workload("files-20k", many_files(20000, 100, 1024, 16 * 1024)),
            Workload("tiny-1k", tiny_files(1000, 1000)),
            Workload("tiny-10k", tiny_files(10000, 1000)),
            Workload("tiny-10k-1dir", tiny_files(10000, 10000)),
            Workload("values-1k", lambda: iter(()), values=1000),
            Workload("values-10k", lambda: iter(()), values=10000),
            Workload("values-100k", lambda: iter(()), values=100000),
            # The longest last: a run cut short has the others' lines on stderr already.
            Workload("tiny-100k", tiny_files(100000, 1000))] + heavy_workloads()


# --- Packages -------------------------------------------------------------------------------------

def run_builder(project, stub, out, options=()):
    start = time.monotonic()
    process = subprocess.Popen([PKGBUILD, "build", project, "--stub", stub, "--library",
                                os.path.join(WORK, "bin", "Varnel.dll"), "--out", out, *options],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=dict(os.environ, TERM="dumb"))
    # ru_maxrss would count this script's own memory, which the child holds until its exec.
    sampler = Sampler(process.pid)
    sampler.start()
    error = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    sampler.done = True
    sampler.join()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"pkgbuild failed: {error.decode(errors='replace')}")
    return dict(wall=time.monotonic() - start, cpu=usage.ru_utime + usage.ru_stime, rss=sampler.total,
                anon=sampler.anon)


def run_compressor(command, files):
    start = time.monotonic()
    # The names go through xargs: 100,000 of them are more than one command line holds.
    cat = subprocess.Popen(["xargs", "-0", "cat"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    names = threading.Thread(target=lambda: (cat.stdin.write(b"\0".join(os.fsencode(f) for f in files)),
                                             cat.stdin.close()), daemon=True)
    names.start()
    process = subprocess.Popen(command, stdin=cat.stdout, stdout=subprocess.PIPE)
    cat.stdout.close()
    sampler = Sampler(process.pid)
    sampler.start()
    size = 0
    while True:
        block = process.stdout.read(1 << 20)
        if not block:
            break
        size += len(block)
    _, status, usage = os.wait4(process.pid, 0)
    sampler.done = True
    sampler.join()
    names.join()
    cat.wait()
    return dict(wall=time.monotonic() - start, cpu=usage.ru_utime + usage.ru_stime, rss=sampler.total, size=size)


def member_list(package, out):
    """The members of a package as Limit.exe reads them, from the script the package carries."""
    with open(package, "rb") as f:
        data = f.read()
    start = data.rfind(b"<qiv ")
    script = data[start:data.find(b"</qiv>", start)].decode("latin-1")
    lines = []
    for group in re.finditer(r'<group [^>]*path="([^"]*)"[^>]*>(.*?)</group>', script, re.S):
        folder = group.group(1).replace("[Install Path]", "").lstrip("\\")
        for member in re.finditer(r"<file ([^>]*)>([^<]*)</file>", group.group(2)):
            params = dict(re.findall(r'(\w+)="([^"]*)"', member.group(1)))
            name = (folder + "\\" if folder else "") + member.group(2).strip()
            lines.append(f"{params['pos']} {params['size']} {params.get('compressed', '1')} {name}")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len(lines)


# --- Runs -----------------------------------------------------------------------------------------

def wait_gone(path, seconds=10):
    """Waits for the uninstaller's copy to remove the folder after the uninstaller has ended;
    with 0 seconds, removes what an install left without an uninstall."""
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    if seconds:
        time.sleep(0.5)  # the copy's last clean-up steps, so that it cannot touch the next run's files
    shutil.rmtree(path, ignore_errors=True)


def flip_last_byte(path):
    with open(path, "r+b") as f:
        f.seek(-1, os.SEEK_END)
        last = f.read(1)
        f.seek(-1, os.SEEK_END)
        f.write(bytes([last[0] ^ 0xFF]))


def package_paths(workload):
    """The package, its data file, the floor's package and the member list of a workload."""
    base = os.path.join(WORK, "pkg", workload.name)
    return base + ".exe", base + ".vnd", base + "-limit.exe", base + ".txt"


def remove_files_of(workload):
    """What a workload wrote: its sources, its packages and what an install left."""
    shutil.rmtree(workload.folder, ignore_errors=True)
    for path in package_paths(workload):
        if os.path.exists(path):
            os.remove(path)
    shutil.rmtree(TARGET_UNIX, ignore_errors=True)


def unregister(workload):
    """An install not followed by its uninstall leaves its entry in the list of installed programs;
    the next run of the benchmark would take it for an installation to upgrade."""
    key = f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VarnelBench{workload.name}"
    subprocess.run([WINE, "reg", "delete", key, "/f"], env=wine_env(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def free_disk():
    return shutil.disk_usage(os.path.dirname(WORK)).free


def run_workload(workload, runs, server, rows, builder_rows, checks):
    if not workload.heavy:
        return measure_workload(workload, runs, server, rows, builder_rows, checks)
    # The free disk is looked at when the workload starts: the others before it took some.
    if free_disk() < workload.disk_bytes + DISK_TO_SPARE:
        print(f"... {workload.name} skipped: it needs {(workload.disk_bytes + DISK_TO_SPARE) / GIB:.0f} GiB of "
              f"free disk ({workload.disk_bytes / GIB:.0f} for its files, {DISK_TO_SPARE / GIB:.0f} left to the "
              f"others), {free_disk() / GIB:.1f} GiB are free", file=sys.stderr, flush=True)
        return
    try:
        measure_workload(workload, 1, server, rows, builder_rows, checks)
    finally:
        remove_files_of(workload)


def measure_workload(workload, runs, server, rows, builder_rows, checks):
    project, total = workload.generate()
    package, data_file, limit_package, members_file = package_paths(workload)
    os.makedirs(os.path.dirname(package), exist_ok=True)
    build = run_builder(project, os.path.join(WORK, "bin", "Install.exe"), package,
                        ["--data-file"] if workload.data_file else [])
    if workload.data_file != os.path.exists(data_file):
        raise RuntimeError(f"{workload.name}: the builder {'wrote no' if workload.data_file else 'wrote a'} "
                           f"data file {data_file}")
    if workload.data_file:
        # Its floors read the package's own data file: a second one would only take the disk.
        members = member_list(package, members_file)
    else:
        run_builder(project, os.path.join(WORK, "bin", "Limit.exe"), limit_package)
        members = member_list(limit_package, members_file)
    if workload.heavy:
        # gzip over gigabytes or a million files takes minutes and says nothing new; the sources
        # give their disk to the installed files.
        compared = (None, None)
        shutil.rmtree(workload.folder, ignore_errors=True)
    else:
        sources = [os.path.join(dirpath, f) for dirpath, _, names in sorted(os.walk(workload.folder))
                   for f in sorted(names)]
        compared = (run_compressor(["gzip", "-9"], sources),
                    run_compressor(["pigz", "-9", "-p", "2"], sources) if shutil.which("pigz") else None)
    package_size = os.path.getsize(package) + (os.path.getsize(data_file) if workload.data_file else 0)
    builder_rows.append((workload.name, build, package_size, *compared))
    win = lambda p: "Z:\\" + os.path.relpath(p, WORK).replace("/", "\\")
    list_file, blob_file = win(members_file), "C:\\bench\\blob.bin"
    limit_program = win(os.path.join(WORK, "bin", "Limit.exe"))
    results = {"install": [], "install limit": [], "install direct": [], "uninstall": [], "uninstall limit": []}
    limit_values = [str(workload.values)] if workload.values else []
    for _ in range(runs):
        wait_gone(TARGET_UNIX)
        results["install"].append(measure([win(package), TARGET], server))
        if workload.install_only:
            wait_gone(TARGET_UNIX, 0)
            unregister(workload)
        else:
            results["uninstall"].append(measure([TARGET + "\\UnInstall.exe"], server))
        wait_gone(TARGET_UNIX)
        if workload.data_file:
            # The data file is the blob, on disk already: it is read in place, the floor that
            # writes no blob out is the floor itself.
            floor = measure([limit_program, "install-from", list_file, win(data_file), TARGET], server)
            results["install limit"].append(floor)
            results["install direct"].append(floor)
        else:
            results["install limit"].append(measure([win(limit_package), "install", list_file, blob_file, TARGET,
                                                     *limit_values], server))
            # A million files a third time would add minutes for what the smaller ones show.
            if not workload.install_only:
                wait_gone(TARGET_UNIX, 0)
                results["install direct"].append(measure([win(limit_package), "install-direct", list_file, TARGET,
                                                          *limit_values], server))
        if workload.install_only:
            wait_gone(TARGET_UNIX, 0)
            continue
        results["uninstall limit"].append(measure([limit_program, "uninstall", list_file, TARGET,
                                                   *(["values"] if workload.values else [])], server))
    if workload.data_file:
        # The check alone: a data file with its last byte changed is read whole, then refused.
        flip_last_byte(data_file)
        try:
            refused = [measure([win(package), TARGET, "/S"], server, expect=2) for _ in range(runs)]
        finally:
            flip_last_byte(data_file)
        checks.append((workload.name, os.path.getsize(data_file), refused, results["install"],
                       results["install limit"]))
    for kind in ("install", "uninstall"):
        if results[kind]:
            rows.append((workload.name, kind, results[kind], results[kind + " limit"],
                         results.get(kind + " direct", []), total, members, workload.values))


def fmt_mib(value):
    return f"{value / MIB:.1f}"


def print_table(rows, builder_rows, checks, runs):
    print()
    print(f"Install and uninstall against the limit (min / median of {runs} runs, of one for data-3GiB and "
          "tiny-1m; ratio = median / limit median; direct: the floor that inflates straight from the package "
          "program, writing no blob out, and ratio d the median against it)")
    header = ("workload", "run", "wall s", "limit s", "ratio", "direct s", "ratio d", "cpu s", "server s", "lim cpu",
              "lim srv", "MB/s", "anon MiB", "total MiB", "lim anon")
    widths = (14, 9, 13, 13, 6, 9, 7, 12, 12, 8, 8, 8, 9, 9, 8)
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    for name, kind, measured, limit, direct, total, members, values in rows:
        wall = [m["wall"] for m in measured]
        lwall = [m["wall"] for m in limit]
        dwall = statistics.median(m["wall"] for m in direct) if direct else None
        cells = (name, kind,
                 f"{min(wall):.2f}/{statistics.median(wall):.2f}",
                 f"{min(lwall):.2f}/{statistics.median(lwall):.2f}",
                 f"{statistics.median(wall) / statistics.median(lwall):.2f}",
                 f"{dwall:.2f}" if dwall else "-",
                 f"{statistics.median(wall) / dwall:.2f}" if dwall else "-",
                 f"{min(m['cpu'] for m in measured):.2f}/{statistics.median(m['cpu'] for m in measured):.2f}",
                 f"{min(m['server'] for m in measured):.2f}/{statistics.median(m['server'] for m in measured):.2f}",
                 f"{statistics.median(m['cpu'] for m in limit):.2f}",
                 f"{statistics.median(m['server'] for m in limit):.2f}",
                 f"{total / MIB / statistics.median(wall):.1f}" if total else "-",
                 fmt_mib(max(m["anon"] for m in measured)),
                 fmt_mib(max(m["total"] for m in measured)),
                 fmt_mib(max(m["anon"] for m in limit)))
        print("  ".join(c.ljust(w) for c, w in zip(cells, widths)))
    print()
    print("Package builder against gzip -9 and pigz -9 (2 threads) on the same bytes (out: package and data file)")
    header = ("workload", "wall s", "cpu s", "peak MiB", "anon MiB", "out MiB", "gzip s", "gzip MiB", "ratio",
              "pigz s")
    widths = (14, 8, 8, 9, 9, 9, 8, 9, 6, 8)
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    for name, build, size, gzip, pigz in builder_rows:
        cells = (name, f"{build['wall']:.2f}", f"{build['cpu']:.2f}", fmt_mib(build["rss"]), fmt_mib(build["anon"]),
                 fmt_mib(size),
                 f"{gzip['wall']:.2f}" if gzip else "-", fmt_mib(gzip["size"]) if gzip else "-",
                 f"{build['wall'] / gzip['wall']:.2f}" if gzip else "-",
                 f"{pigz['wall']:.2f}" if pigz else "-")
        print("  ".join(c.ljust(w) for c, w in zip(cells, widths)))
    for name, size, refused, installs, floors in checks:
        check = statistics.median(m["wall"] for m in refused)
        install = statistics.median(m["wall"] for m in installs)
        floor = statistics.median(m["wall"] for m in floors)
        print()
        print(f"Data file check of {name}: a copy with one byte changed, {fmt_mib(size)} MiB, read whole and "
              f"refused in {check:.2f} s ({size / MIB / check:.0f} MiB/s, the program's start included; peak anon "
              f"{fmt_mib(max(m['anon'] for m in refused))} MiB): {100 * check / install:.0f} % of the install's "
              f"{install:.2f} s. The install without it against the floor: "
              f"{max(install - check, 0) / floor:.2f}")


def trace_requests(workload):
    """Wine-server requests per file of one install and of the limit, by request."""
    trace = os.path.join(WORK, "trace.log")
    with open(trace, "w") as log:
        server = start_server(["-d1"], stderr=log)
        package = os.path.join(WORK, "pkg", workload.name + ".exe")
        limit_package = os.path.join(WORK, "pkg", workload.name + "-limit.exe")
        win = lambda p: "Z:\\" + os.path.relpath(p, WORK).replace("/", "\\")
        counts = {}
        for label, command in (("install", [win(package), TARGET]),
                               ("limit", [win(limit_package), "install", win(os.path.join(WORK, "pkg", workload.name + ".txt")),
                                          "C:\\bench\\blob.bin", TARGET])):
            wait_gone(TARGET_UNIX)
            log.flush()
            before = os.path.getsize(trace)
            measure(command, server)
            with open(trace, "rb") as f:
                f.seek(before)
                text = f.read().decode(errors="replace")
            counts[label] = {}
            for request in re.findall(r"^[0-9a-f]{4}: (\w+)\((?!\) =)", text, re.M):  # requests, not their replies
                counts[label][request] = counts[label].get(request, 0) + 1
            if label == "install":
                subprocess.run([WINE, TARGET + "\\UnInstall.exe"], env=wine_env(), input=b"\r\n\r\n",
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stop_server(server)
    wait_gone(TARGET_UNIX)
    files = len(list(workload.files())) + 1
    print()
    print(f"Wine-server requests per file, install of {workload.name} ({files} files)")
    names = sorted(set(counts["install"]) | set(counts["limit"]),
                   key=lambda n: -(counts["install"].get(n, 0) + counts["limit"].get(n, 0)))
    print("request".ljust(28) + "install".ljust(10) + "limit")
    for name in names[:15]:
        print(name.ljust(28) + f"{counts['install'].get(name, 0) / files:.2f}".ljust(10) +
              f"{counts['limit'].get(name, 0) / files:.2f}")
    print("all".ljust(28) + f"{sum(counts['install'].values()) / files:.2f}".ljust(10) +
          f"{sum(counts['limit'].values()) / files:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="small workloads, one run (a smoke test)")
    parser.add_argument("--runs", type=int, default=None, help="runs of each program (default 3; 1 with --quick)")
    parser.add_argument("--only", default="", help="comma-separated workload names")
    parser.add_argument("--no-trace", action="store_true", help="skip the wine-server request count")
    args = parser.parse_args()
    # A run stopped with SIGTERM still removes the gigabytes of a heavy workload on its way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    runs = args.runs or (1 if args.quick else 3)
    os.makedirs(os.path.join(WORK, "bin"), exist_ok=True)
    for name in ("Install.exe", "UnInstall.exe", "Varnel.dll", "Limit.exe"):
        shutil.copy(os.path.join(WIN_BUILD, "bin", name), os.path.join(WORK, "bin", name))
    prepare_prefix()
    named = [n for n in args.only.split(",") if n]
    chosen = [w for w in workloads(args.quick)
              if (w.name in named if named else not (args.quick and w.heavy))]
    # What a heavy workload of a run killed outright left behind (a run that fails removes its own).
    for workload in heavy_workloads():
        remove_files_of(workload)
    rows, builder_rows, checks = [], [], []
    server = start_server()
    try:
        for workload in chosen:
            print(f"... {workload.name}", file=sys.stderr, flush=True)
            before, built = len(rows), len(builder_rows)
            run_workload(workload, runs, server, rows, builder_rows, checks)
            # Each workload's medians as soon as they are known: a long run cut short keeps them.
            for name, build, *_ in builder_rows[built:]:
                print(f"    {name} builder: {build['wall']:.2f} s, peak {fmt_mib(build['rss'])} MiB, "
                      f"anon {fmt_mib(build['anon'])} MiB", file=sys.stderr, flush=True)
            for name, kind, measured, limit, direct, *_ in rows[before:]:
                median = lambda results, key: statistics.median(m[key] for m in results)
                wall, lwall = median(measured, "wall"), median(limit, "wall")
                direct_text = f", direct {median(direct, 'wall'):.2f} s" if direct else ""
                print(f"    {name} {kind}: {wall:.2f} s, floor {lwall:.2f} s{direct_text}, ratio {wall / lwall:.2f}; "
                      f"cpu {median(measured, 'cpu'):.2f} / {median(limit, 'cpu'):.2f} s, "
                      f"server {median(measured, 'server'):.2f} / {median(limit, 'server'):.2f} s, "
                      f"anon {fmt_mib(max(m['anon'] for m in measured))} MiB",
                      file=sys.stderr, flush=True)
    finally:
        stop_server(server)
    print_table(rows, builder_rows, checks, runs)
    tiny = [w for w in chosen if w.name.startswith("tiny-1k")]
    if tiny and not args.no_trace:
        trace_requests(tiny[0])


if __name__ == "__main__":
    main()
