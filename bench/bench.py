#!/usr/bin/env python3
"""Benchmark of the installer against the floor of its work.

Builds its own packages, runs Install.exe and UnInstall.exe under Wine against Limit.exe (a
program that only writes the blob out of its resource and inflates each member with zlib, and
for the uninstall only deletes the files), and prints one table: wall and CPU time (the process's
and the wine server's), MB/s, peak anonymous and total memory, with minimum and median over the
runs, and the ratios against the limit. Then the package builder against gzip -9 (and pigz -9)
on the same bytes, and the wine-server requests per file of an install against the limit.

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


def measure(command, server, stdin_text="\r\n\r\n\r\n\r\n", cwd=None):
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
    if process.returncode != 0:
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
    def __init__(self, name, files, values=0, one_folder=False):
        self.name, self.files, self.values, self.one_folder = name, files, values, one_folder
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
                out.write(data)
            total += len(data)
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


def workloads(quick):
    if quick:
        return [Workload("big-8MiB", big_file(8 * MIB)),
                Workload("files-500", many_files(500, 10, 1024, 16 * 1024)),
                Workload("tiny-1k", tiny_files(1000, 1000)),
                Workload("values-1k", lambda: iter(()), values=1000)]
    return [Workload("big-256MiB", big_file(256 * MIB)),
            Workload("files-20k", many_files(20000, 100, 1024, 16 * 1024)),
            Workload("tiny-1k", tiny_files(1000, 1000)),
            Workload("tiny-10k", tiny_files(10000, 1000)),
            Workload("tiny-10k-1dir", tiny_files(10000, 10000)),
            Workload("values-1k", lambda: iter(()), values=1000),
            Workload("values-10k", lambda: iter(()), values=10000),
            Workload("values-100k", lambda: iter(()), values=100000),
            # The longest last: a run cut short has the others' lines on stderr already.
            Workload("tiny-100k", tiny_files(100000, 1000))]


# --- Packages -------------------------------------------------------------------------------------

def run_builder(project, stub, out):
    start = time.monotonic()
    process = subprocess.Popen([PKGBUILD, "build", project, "--stub", stub, "--library",
                                os.path.join(WORK, "bin", "Varnel.dll"), "--out", out],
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
    return dict(wall=time.monotonic() - start, cpu=usage.ru_utime + usage.ru_stime, rss=sampler.total)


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
    """Waits for the uninstaller's copy to remove the folder after the uninstaller has ended."""
    deadline = time.monotonic() + seconds
    while os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)  # the copy's last clean-up steps, so that it cannot touch the next run's files
    shutil.rmtree(path, ignore_errors=True)


def run_workload(workload, runs, server, rows, builder_rows):
    project, total = workload.generate()
    package = os.path.join(WORK, "pkg", workload.name + ".exe")
    limit_package = os.path.join(WORK, "pkg", workload.name + "-limit.exe")
    os.makedirs(os.path.dirname(package), exist_ok=True)
    build = run_builder(project, os.path.join(WORK, "bin", "Install.exe"), package)
    run_builder(project, os.path.join(WORK, "bin", "Limit.exe"), limit_package)
    members = member_list(limit_package, os.path.join(WORK, "pkg", workload.name + ".txt"))
    sources = [os.path.join(dirpath, f) for dirpath, _, names in sorted(os.walk(workload.folder)) for f in sorted(names)]
    builder_rows.append((workload.name, build, os.path.getsize(package),
                         run_compressor(["gzip", "-9"], sources),
                         run_compressor(["pigz", "-9", "-p", "2"], sources) if shutil.which("pigz") else None))
    win = lambda p: "Z:\\" + os.path.relpath(p, WORK).replace("/", "\\")
    list_file, blob_file = win(os.path.join(WORK, "pkg", workload.name + ".txt")), "C:\\bench\\blob.bin"
    results = {"install": [], "install limit": [], "uninstall": [], "uninstall limit": []}
    limit_values = [str(workload.values)] if workload.values else []
    for _ in range(runs):
        wait_gone(TARGET_UNIX)
        results["install"].append(measure([win(package), TARGET], server))
        results["uninstall"].append(measure([TARGET + "\\UnInstall.exe"], server))
        wait_gone(TARGET_UNIX)
        results["install limit"].append(measure([win(limit_package), "install", list_file, blob_file, TARGET,
                                                 *limit_values], server))
        results["uninstall limit"].append(measure([win(os.path.join(WORK, "bin", "Limit.exe")), "uninstall",
                                                   list_file, TARGET, *(["values"] if workload.values else [])],
                                                  server))
    for kind in ("install", "uninstall"):
        rows.append((workload.name, kind, results[kind], results[kind + " limit"], total, members,
                     workload.values))


def fmt_mib(value):
    return f"{value / MIB:.1f}"


def print_table(rows, builder_rows, runs):
    print()
    print(f"Install and uninstall against the limit (min / median of {runs} runs; ratio = median / limit median)")
    header = ("workload", "run", "wall s", "limit s", "ratio", "cpu s", "server s", "lim cpu", "lim srv", "MB/s",
              "anon MiB", "total MiB", "lim anon")
    widths = (14, 9, 13, 13, 6, 12, 12, 8, 8, 8, 9, 9, 8)
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    for name, kind, measured, limit, total, members, values in rows:
        wall = [m["wall"] for m in measured]
        lwall = [m["wall"] for m in limit]
        cells = (name, kind,
                 f"{min(wall):.2f}/{statistics.median(wall):.2f}",
                 f"{min(lwall):.2f}/{statistics.median(lwall):.2f}",
                 f"{statistics.median(wall) / statistics.median(lwall):.2f}",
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
    print("Package builder against gzip -9 and pigz -9 (2 threads) on the same bytes")
    header = ("workload", "wall s", "cpu s", "peak MiB", "out MiB", "gzip s", "gzip MiB", "ratio", "pigz s")
    widths = (14, 8, 8, 9, 9, 8, 9, 6, 8)
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    for name, build, size, gzip, pigz in builder_rows:
        cells = (name, f"{build['wall']:.2f}", f"{build['cpu']:.2f}", fmt_mib(build["rss"]), fmt_mib(size),
                 f"{gzip['wall']:.2f}", fmt_mib(gzip["size"]), f"{build['wall'] / gzip['wall']:.2f}",
                 f"{pigz['wall']:.2f}" if pigz else "-")
        print("  ".join(c.ljust(w) for c, w in zip(cells, widths)))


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
    runs = args.runs or (1 if args.quick else 3)
    os.makedirs(os.path.join(WORK, "bin"), exist_ok=True)
    for name in ("Install.exe", "UnInstall.exe", "Varnel.dll", "Limit.exe"):
        shutil.copy(os.path.join(WIN_BUILD, "bin", name), os.path.join(WORK, "bin", name))
    prepare_prefix()
    chosen = [w for w in workloads(args.quick) if not args.only or w.name in args.only.split(",")]
    rows, builder_rows = [], []
    server = start_server()
    try:
        for workload in chosen:
            print(f"... {workload.name}", file=sys.stderr, flush=True)
            run_workload(workload, runs, server, rows, builder_rows)
            # Each workload's medians as soon as they are known: a long run cut short keeps them.
            for name, kind, measured, limit, *_ in rows[-2:]:
                median = lambda results, key: statistics.median(m[key] for m in results)
                wall, lwall = median(measured, "wall"), median(limit, "wall")
                print(f"    {name} {kind}: {wall:.2f} s, floor {lwall:.2f} s, ratio {wall / lwall:.2f}; "
                      f"cpu {median(measured, 'cpu'):.2f} / {median(limit, 'cpu'):.2f} s, "
                      f"server {median(measured, 'server'):.2f} / {median(limit, 'server'):.2f} s, "
                      f"anon {fmt_mib(max(m['anon'] for m in measured))} MiB",
                      file=sys.stderr, flush=True)
    finally:
        stop_server(server)
    print_table(rows, builder_rows, runs)
    tiny = [w for w in chosen if w.name.startswith("tiny-1k")]
    if tiny and not args.no_trace:
        trace_requests(tiny[0])


if __name__ == "__main__":
    main()
