"""Turns the hyperfine results and peak-memory figures of bench/run.sh into Markdown.

report.py WORK CORES [BASE]: WORK holds json/ and memory.tsv; BASE names the revision whose
build was timed as "today", if one was.
"""
import json
import os
import re
import pathlib
import platform
import statistics
import sys

work = pathlib.Path(sys.argv[1])
cores = int(sys.argv[2])
base = sys.argv[3] if len(sys.argv) > 3 else ""
MEMORY_LIMIT_MIB = 16
CPU_LIMIT = 1.3  # processor time on all cores over that on one

# name: title, peer, target ratios (VESKAN's median over the peer's, over the floor's; None
# where there is none)
TARGETS = {
    "page-many-new": ("page, 5,000 files (40 MB) into a new file", "tar cf", 0.8, 1.5),
    "page-many": ("page, 5,000 files (40 MB) over an old one", "tar cf", 0.8, 1.5),
    "page-big-new": ("page, one 200 MB file into a new file", "cat", 1.15, None),
    "page-big": ("page, one 200 MB file over an old one", "cat", 1.15, None),
    "unpage-flat": ("unpage, 5,000 files into one folder", "tar xf", 0.95, None),
    "list-big": ("list, 200 MB", "wc -l", 0.35, None),
    "list-many": ("list, 5,000 components (40 MB)", "tar tf", 0.35, None),
    "check-big": ("check, 200 MB", "cksum", 0.25, None),
    "startup": ("start-up, `veskan exit`", "today's `veskan exit`", None, None),
}


def load(name):
    """Each command of a set, by its name, and all its run times over every round; or None."""
    rounds = sorted((work / "json").glob(f"{name}.*.json"))
    if not rounds:
        return None
    times = {}
    for path in rounds:
        for result in json.loads(path.read_text())["results"]:
            times.setdefault(result["command"], []).extend(result["times"])
    return times


def processor(name):
    """Each command of a set, by its name, and its mean user and system time over all rounds."""
    rounds = sorted((work / "json").glob(f"{name}.*.json"))
    cpu = {}
    for path in rounds:
        for result in json.loads(path.read_text())["results"]:
            cpu.setdefault(result["command"], []).append(result["user"] + result["system"])
    return {command: statistics.mean(means) for command, means in cpu.items()}


def cpu_ratio(name):
    """Processor time of the set's run on all cores over that on one, or None."""
    cpu = processor(f"scale-{name}")
    one, every = cpu.get("1"), cpu.get(f"all {cores}")
    return every / one if one and every else None


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 0.01 else f"{seconds * 1000:.0f} ms"


def short(command):
    """The command as typed in the corpus folder, with veskan by its name alone."""
    command = re.sub(r"\S*/veskan_floor\b", "veskan_floor", command.replace(str(work) + "/", ""))
    return re.sub(r"\S*/veskan\b", "veskan", command)


out = ["# Benchmarks", ""]
out.append(
    f"Measured by `bench/run.sh` on one machine: `nproc` {cores}, {platform.machine()}, warm "
    "page cache, release build. Every set of commands is timed by hyperfine in rounds (six "
    "by default), each round timing every command of the set a few times (five) in turn, so "
    "that a change in the load of this shared virtual machine falls on all of them alike; "
    "a figure "
    "is the median of all runs of a command, and a ratio is VESKAN's median over the other's "
    "(below 1: VESKAN is faster). Whole runs of this script differ by up to a fifth. "
    "The floor (`bench/floor.c`) does only what any tool doing the job must do, in one "
    "thread: it opens, reads in large blocks, writes and closes, and does nothing to the bytes "
    "between; VESKAN below it draws on more than one core."
    + (f" \"Today\" is the release build of `{base}`, timed in the same run." if base else "")
)
if cores < (os.cpu_count() or cores):
    out.append("")
    out.append(
        f"The run was held to {cores} of the machine's {os.cpu_count()} processors (taskset), "
        "so that the others were left to other work; \"all\" below means those "
        f"{cores}."
    )
load_file = work / "load.txt"
if load_file.exists():
    start, end = (load_file.read_text().split() + ["?", "?"])[:2]
    out.append("")
    out.append(
        f"The machine's load average (one minute) was {start} when the run began and {end} "
        "when it ended: other work on the machine shares its cores."
    )
out.append("")

out.append("## Targets")
out.append("")
out.append(
    "Each row: VESKAN's median, the peer's and the floor's, VESKAN's ratio to each with its "
    f"target, and VESKAN's processor time (user and system) on all {cores} cores over that on "
    f"one (from the scaling runs below, means of hyperfine's figures), which should be at most "
    f"{CPU_LIMIT}. \"Met\" names the targets missed."
)
out.append("")
out.append(
    "| row | runs | VESKAN | peer | ratio | target | floor | over floor | target "
    "| processor time, all / 1 core | met |"
)
out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
details = []


def within(ratio, target):
    return target is None or ratio is None or ratio <= target


for name, (title, peer, target, floor_target) in TARGETS.items():
    times = load(name)
    if times is None or len(times) < 2:
        continue
    commands = list(times.items())
    (ours_command, ours), (peer_command, theirs) = commands[:2]
    ratio = statistics.median(ours) / statistics.median(theirs)
    floor_ms = floor_ratio = None
    if len(commands) > 2:
        floor_command, low = commands[2]
        floor_ms = statistics.median(low)
        floor_ratio = statistics.median(ours) / floor_ms
    cpu = cpu_ratio(name)
    missed = [
        what for what, value, limit in
        [("peer", ratio, target), ("floor", floor_ratio, floor_target), ("processor", cpu, CPU_LIMIT)]
        if not within(value, limit)
    ]
    out.append(
        f"| {title} vs {peer} | {min(len(ours), len(theirs))} | {ms(statistics.median(ours))} "
        f"| {ms(statistics.median(theirs))} | {ratio:.2f} | {f'≤ {target}' if target else '—'} "
        f"| {ms(floor_ms) if floor_ms else '—'} | {f'{floor_ratio:.2f}' if floor_ratio else '—'} "
        f"| {f'≤ {floor_target}' if floor_target else '—'} | {f'{cpu:.2f}' if cpu else '—'} "
        f"| {'no: ' + ', '.join(missed) if missed else 'yes'} |"
    )
    detail = f"- {title}: `{short(ours_command)}` against `{short(peer_command)}`"
    if floor_ms:
        detail += f" and `{short(floor_command)}`"
    details.append(detail)


def scaling():
    """The scaling table and the two-core target: rows, and the lines of the target table."""
    table, two_core = [], []
    header = None
    for name, (title, *_) in TARGETS.items():
        times = load(f"scale-{name}")
        if times is None:
            continue
        if header is None:
            header = list(times)
        medians = {k: statistics.median(v) for k, v in times.items()}
        table.append(f"| {title} | " + " | ".join(ms(medians[k]) for k in header if k in medians) + " |")
        two = medians.get("2", medians.get("all 2"))  # on a machine of two, all of them
        if "today 1" in medians and two is not None:
            ratio = two / medians["today 1"]
            two_core.append(
                f"| {title} | {ms(medians['today 1'])} | {ms(two)} | {ratio:.2f} "
                f"| {'yes' if ratio <= 1.0 else 'no'} |"
            )
    return header, table, two_core


header, table, two_core = scaling()
if two_core:
    out.append("")
    out.append(
        "On 2 cores every row should be no slower than today's build on one core (from the "
        "scaling runs below, both under taskset). Two runs of one and the same build differ "
        "by a few hundredths here: compare the columns of today's build and this one on one "
        "core."
    )
    out.append("")
    out.append("| row | today, 1 core | 2 cores | ratio | met |")
    out.append("|---|---:|---:|---:|---|")
    out.extend(two_core)
out.append("")
out.append("The commands:")
out.append("")
out.extend(details)
out.append("")

if header:
    out.append("## Scaling")
    out.append("")
    out.append(
        "Each VESKAN row under `taskset -c` on the first 1, 2, 4 and 8 of the processors and "
        f"on all {cores} without taskset (`today, 1`: today's build on one processor). The "
        "start-up row includes taskset's own start, except in the last column."
    )
    out.append("")
    labels = [("today, 1" if k == "today 1" else k.replace("all ", "all: ")) for k in header]
    out.append("| row | " + " | ".join(labels) + " |")
    out.append("|---|" + "---:|" * len(header))
    out.extend(table)
    out.append("")
    out.append("## Processor time")
    out.append("")
    out.append(
        "User and system time of the same runs (hyperfine's means, over all rounds), on one "
        f"processor and on all {cores}, and their ratio; the bound is {CPU_LIMIT}. The one-core "
        "figure of the start-up row includes taskset's own start, which the other lacks."
    )
    out.append("")
    out.append(f"| row | 1 core | all {cores} | ratio | within the bound |")
    out.append("|---|---:|---:|---:|---|")
    for name, (title, *_) in TARGETS.items():
        cpu = processor(f"scale-{name}")
        one, every = cpu.get("1"), cpu.get(f"all {cores}")
        if one and every:
            out.append(
                f"| {title} | {ms(one)} | {ms(every)} | {every / one:.2f} "
                f"| {'yes' if every / one <= CPU_LIMIT else 'no'} |"
            )
    out.append("")

SIZES = [
    ("files", ["500", "1,000", "2,500", "5,000"], [
        ("size-page-files", "page, from an include file (8 KB a file)"),
        ("size-unpage-files", "unpage, into one folder"),
        ("size-list-files", "list"),
    ]),
    ("bytes", ["25 MB", "50 MB", "100 MB", "200 MB"], [
        ("size-page-bytes", "page, one file"),
        ("size-list-bytes", "list, one component"),
        ("size-check-bytes", "check"),
    ]),
]
sized = [(unit, columns, [(title, load(name)) for name, title in rows]) for unit, columns, rows in SIZES]
if any(times for _, _, rows in sized for _, times in rows):
    out.append("## Cost against input size")
    out.append("")
    out.append(
        "Medians per input, timed in rounds like the rows above; the last column is the largest "
        "input's time over the smallest's, for an input eight times as large."
    )
    for unit, columns, rows in sized:
        out.append("")
        out.append(f"| {unit} | " + " | ".join(columns) + " | largest / smallest |")
        out.append("|---|" + "---:|" * (len(columns) + 1))
        for title, times in rows:
            if not times:
                continue
            medians = [statistics.median(v) for v in times.values()]
            out.append(
                f"| {title} | " + " | ".join(ms(m) for m in medians)
                + f" | {medians[-1] / medians[0]:.1f} |"
            )
    out.append("")

memory = work / "memory.tsv"
if memory.exists():
    out.append("## Peak memory")
    out.append("")
    out.append(f"Maximum resident set size; the bound for VESKAN is {MEMORY_LIMIT_MIB} MiB.")
    out.append("")
    out.append("| run | maximum resident set | within the bound |")
    out.append("|---|---:|---|")
    for line in memory.read_text().splitlines():
        label, kib = line.split("\t")
        mib = int(kib) / 1024 if kib else float("nan")
        within = "" if "(peer)" in label else ("yes" if mib <= MEMORY_LIMIT_MIB else "no")
        out.append(f"| {label} | {mib:.1f} MiB | {within} |")
    out.append("")
print("\n".join(out))
