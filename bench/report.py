"""Turns the hyperfine results and peak-memory figures of bench/run.sh into Markdown."""
import json
import pathlib
import platform
import statistics
import sys

work = pathlib.Path(sys.argv[1])
cores = sys.argv[2]

TITLES = {
    "page-many": "page: 5000 files, 40 MB",
    "page-half": "page: 2500 files, 20 MB",
    "page-big": "page: one file, 200 MB",
    "page-big-new": "page: one file, 200 MB, into a new file each time",
    "page-big-half": "page: one file, 100 MB",
    "unpage-flat": "unpage: 5000 components into one folder",
    "list-many": "list: 5000 components, 40 MB",
    "list-big": "list: one component, 200 MB",
    "list-big-half": "list: one component, 100 MB",
    "check-big": "check: 200 MB",
    "check-big-half": "check: 100 MB",
}


def load(name):
    """Each command of a pair and the median of its runs over every round, or None."""
    rounds = sorted((work / "json").glob(f"{name}.*.json"))
    if not rounds:
        return None
    commands = []
    times = []
    for path in rounds:
        for i, result in enumerate(json.loads(path.read_text())["results"]):
            if i == len(commands):
                commands.append(result["command"])
                times.append([])
            times[i].extend(result["times"])
    return [(command, statistics.median(t)) for command, t in zip(commands, times)]


def short(command):
    command = command.replace(str(work) + "/", "")
    if "veskan" in command:
        return "veskan " + command.split("veskan ", 1)[1]
    return command


out = ["# Benchmarks", ""]
out.append(
    f"Measured by `bench/run.sh` on one machine: {cores} cores, {platform.machine()}, "
    "warm page cache, release build. Each pair is timed by hyperfine in rounds (three of "
    "ten runs by default), one round after the other; the figure is the median of all "
    "runs, and the "
    "ratio is VESKAN's median over the peer's (below 1 means VESKAN is faster). The machine "
    "is a shared virtual machine whose load changes from minute to minute: whole runs of "
    "this script differ by up to a fifth."
)
out.append("")
for name, title in TITLES.items():
    results = load(name)
    if results is None:
        continue
    ours = results[0][1]
    out.append(f"## {title}")
    out.append("")
    out.append("| command | median | ratio |")
    out.append("|---|---:|---:|")
    for i, (command, median) in enumerate(results):
        ratio = "" if i == 0 else f"{ours / median:.2f}"
        out.append(f"| `{short(command)}` | {median * 1000:.0f} ms | {ratio} |")
    out.append("")

# The targets, each VESKAN's median over one peer's, measured in this same run.
TARGETS = [
    ("page-many", 1, 1.0, "page no slower than tar cf, 5000 files"),
    ("page-big", 1, 1.5, "page within 1.5x of cat, 200 MB"),
    ("unpage-flat", 1, 1.0, "unpage no slower than tar xf, 5000 files"),
    ("list-big", 1, 1.5, "list within 1.5x of wc -l, 200 MB"),
    ("check-big", 1, 1.0, "check no slower than cksum, 200 MB"),
]
out.append("## Targets")
out.append("")
out.append("| target | ratio | met |")
out.append("|---|---:|---|")
for name, peer, limit, title in TARGETS:
    results = load(name)
    if results is None:
        continue
    ratio = results[0][1] / results[peer][1]
    out.append(f"| {title} | {ratio:.2f} | {'yes' if ratio <= limit else 'no'} |")
out.append("")
out.append(
    "Where the time goes: lines that need no special handling are taken in runs, 64 bytes "
    "at a time with AVX2, with no work per line; page and unpage then write them with CR LF "
    "ends the same way, and check sums the raw bytes 32 at a time. What is left is the "
    "system's copying: `cat` here uses copy_file_range, so its bytes never leave the "
    "kernel, while page reads each byte, puts a carriage return before each line feed and "
    "writes it back, and `wc -l` only counts line feeds where list also has to rule out "
    "banners, form feeds, stray carriage returns and long lines. Replacing a file costs "
    "both sides the same truncation. System calls are few: one read or write per 128 KiB, "
    "and per component file an open, a status query, one or two writes and a close. Cost "
    "grows linearly: compare each table's two sizes."
)
out.append("")
out.append("## Peak memory")
out.append("")
out.append("| run | maximum resident set |")
out.append("|---|---:|")
for line in (work / "memory.tsv").read_text().splitlines():
    label, kib = line.split("\t")
    out.append(f"| {label} | {int(kib) / 1024:.1f} MiB |")
out.append("")
print("\n".join(out))
