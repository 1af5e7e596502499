"""Turns the hyperfine results and peak-memory figures of bench/run.sh into Markdown and a chart.

report.py WORK CORES [--base REV] --out docs/benchmarks.md: WORK holds json/, memory.tsv and
memory-rows.tsv; REV names the revision whose build was timed as "today", if one was. The
chart goes beside the Markdown, under the same name ending in .svg. Run again on the same
WORK, it writes both anew from the saved results.
"""
import argparse
import json
import os
import pathlib
import platform
import re
import statistics
from dataclasses import dataclass

import chart

MEMORY_LIMIT_MIB = 16
CPU_LIMIT = 1.3  # processor time on all processors over that on one


@dataclass(frozen=True)
class Row:
    title: str
    label: str  # the chart's
    peer: str
    peer_target: float | None = None  # VESKAN's median over the peer's, on all processors
    floor_target: float | None = None  # over the floor's, on all processors
    one_target: float | None = None  # over the peer's, all three on one processor


ROWS = {
    "page-big": Row("page, one 200 MB file", "page, one 200 MB file", "cat", 0.8, None, 1.2),
    "page-many": Row("page, 5,000 files (40 MB)", "page, 5,000 files", "tar cf", 0.7, 1.35),
    "unpage-flat": Row("unpage, 5,000 files into one folder", "unpage, 5,000 files", "tar xf", 0.95),
    "include-many": Row("include, 5,000 components (40 MB)", "include, 5,000 components", "tar tf > list", 0.5),
    "list-big": Row("list, 200 MB", "list, 200 MB", "wc -l", 0.35),
    "list-many": Row("list, 5,000 components (40 MB)", "list, 5,000 components", "tar tf", 0.35),
    "check-big": Row("check, 200 MB", "check, 200 MB", "cksum", 0.25),
    "startup": Row("start-up, `veskan exit`", "start-up", "today's `veskan exit`"),
}


@dataclass
class Runs:
    """One command of a set on one processor set: its command, run times by round, and its
    processor time (the mean over the rounds of hyperfine's mean user and system time)."""

    command: str
    rounds: list
    cpu: float

    @property
    def times(self):
        return [t for r in self.rounds for t in r]

    @property
    def median(self):
        return statistics.median(self.times)

    @property
    def quartiles(self):
        times = self.times
        if len(times) < 2:
            return times[0], times[0]
        q1, _, q3 = statistics.quantiles(times, n=4, method="inclusive")
        return q1, q3


def ratio_runs(ours, theirs):
    """Our median over theirs, and the middle half (q1, q3) of the ratios of the runs paired
    by their place in the same round."""
    pairs = [a / b for ra, rb in zip(ours.rounds, theirs.rounds) for a, b in zip(ra, rb)]
    q1, _, q3 = statistics.quantiles(pairs, n=4, method="inclusive") if len(pairs) > 1 else pairs * 3
    return ours.median / theirs.median, q1, q3


class Results:
    """The saved results of one run of bench/run.sh."""

    def __init__(self, work):
        self.work = work

    def load(self, name, cpu_set="all"):
        """The commands of a set, in order, on one processor set; or an empty list."""
        paths = (self.work / "json").glob(f"{name}.{cpu_set}.*.json")
        paths = sorted(paths, key=lambda p: int(p.name.split(".")[-2]))
        commands = []
        for path in paths:
            for i, result in enumerate(json.loads(path.read_text())["results"]):
                if i == len(commands):
                    commands.append(Runs(result["command"], [], 0.0))
                commands[i].rounds.append(result["times"])
                commands[i].cpu += result["user"] + result["system"]
        for runs in commands:
            runs.cpu /= len(runs.rounds)
        return commands

    def rounds(self):
        """The number of rounds and of runs per round of the target rows."""
        first = self.load(next(iter(ROWS)))
        return (len(first[0].rounds), len(first[0].rounds[0])) if first else (0, 0)

    def row_memory(self):
        """Each row's peak resident set in KiB, by name and processor set."""
        path = self.work / "memory-rows.tsv"
        memory = {}
        if path.exists():
            for line in path.read_text().splitlines():
                name, cpu_set, kib = line.split("\t")
                memory[(name, cpu_set)] = int(kib) if kib else None
        return memory


@dataclass
class Measured:
    """A target row's figures: our runs, the peer's and the floor's (or None) on all processors
    and on one, today's build on each (or None), and the peak memory on each."""

    name: str
    row: Row
    ours: Runs
    ours_one: Runs
    peer: Runs | None
    peer_one: Runs | None
    floor: Runs | None
    floor_one: Runs | None
    today: Runs | None
    today_one: Runs | None
    memory: tuple

    @property
    def vs_peer(self):
        return ratio_runs(self.ours, self.peer) if self.peer else None

    @property
    def vs_floor(self):
        return ratio_runs(self.ours, self.floor) if self.floor else None

    @property
    def vs_peer_one(self):
        return ratio_runs(self.ours_one, self.peer_one) if self.peer_one else None

    @property
    def vs_floor_one(self):
        return ratio_runs(self.ours_one, self.floor_one) if self.floor_one else None

    @property
    def all_over_one(self):
        """All processors' median over one's, and whether all are slower beyond noise: the
        middle halves of the two sets of runs apart, all's above."""
        return self.ours.median / self.ours_one.median, self.ours.quartiles[0] > self.ours_one.quartiles[1]

    @property
    def cpu_ratio(self):
        return self.ours.cpu / self.ours_one.cpu if self.ours_one.cpu else None

    def missed(self):
        """The names of the targets this row misses."""
        checks = [
            ("peer", self.vs_peer, self.row.peer_target),
            ("floor", self.vs_floor, self.row.floor_target),
            ("peer on 1", self.vs_peer_one, self.row.one_target),
        ]
        missed = [what for what, value, limit in checks if limit and value and value[0] > limit]
        if self.all_over_one[1]:
            missed.append("all slower than 1")
        if self.cpu_ratio and self.cpu_ratio > CPU_LIMIT:
            missed.append("processor time")
        if any(kib is not None and kib / 1024 > MEMORY_LIMIT_MIB for kib in self.memory):
            missed.append("memory")
        return missed


def measure(results, base):
    """The target rows that were timed, in order."""
    memory = results.row_memory()
    measured = []
    for name, row in ROWS.items():
        every, one = results.load(name, "all"), results.load(name, "1")
        if not every or not one:
            continue
        if name == "startup":  # VESKAN, then today's build if it was timed
            peer, peer_one = (every[1], one[1]) if base and len(every) > 1 else (None, None)
            floor = floor_one = None
            today, today_one = peer, peer_one
        else:
            peer, floor, peer_one, floor_one = every[1], every[2], one[1], one[2]
            today, today_one = (every[3], one[3]) if base and len(one) > 3 else (None, None)
        measured.append(
            Measured(name, row, every[0], one[0], peer, peer_one, floor, floor_one, today, today_one,
                     (memory.get((name, "all")), memory.get((name, "1")))))
    return measured


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 0.01 else f"{seconds * 1000:.0f} ms"


def spread(runs):
    """Median with the quartiles, in the median's unit."""
    q1, q3 = runs.quartiles
    digits = 1 if runs.median < 0.01 else 0
    return f"{ms(runs.median)} ({q1 * 1000:.{digits}f}–{q3 * 1000:.{digits}f})"


def figure(ratio):
    return f"{ratio[0]:.2f}" if ratio else "—"


def bound(limit):
    return f"≤ {limit}" if limit else "—"


class Report:
    def __init__(self, results, cores, base):
        self.results = results
        self.cores = cores
        self.base = base
        self.rows = measure(results, base)
        self.out = []

    def add(self, *lines):
        self.out.extend(lines)

    def introduction(self):
        rounds, runs = self.results.rounds()
        today = f" \"Today\" is the release build of `{self.base}`, timed in the same run." if self.base else ""
        self.add("# Benchmarks", "", (
            f"Measured by `bench/run.sh` on one machine: `nproc` {self.cores}, {platform.machine()}, "
            f"warm page cache, release build. Every set of commands is timed by hyperfine in "
            f"rounds ({rounds} here), each round timing every command of the set {runs} times in "
            "turn, first on all processors and then on one: hyperfine itself under `taskset -c "
            "0`, so that the commands it starts are held to the first processor without a "
            "taskset of their own to start. A change in the load of this shared virtual machine "
            "so falls on all of them alike. A figure is the median of all runs of a command, "
            "with the quartiles (q1–q3, the middle half of the runs) in brackets; a ratio is "
            "VESKAN's median over the other's on the same processors (below 1: VESKAN is "
            "faster). Whole runs of this script differ by up to a fifth. The floor "
            "(`bench/floor.c`) does only what any tool doing the job must do, in one thread: it "
            "opens, reads in large blocks, writes and closes, and does nothing to the bytes "
            "between; VESKAN below it draws on more than one processor. Every command that "
            "writes starts without its output, which hyperfine's prepare command removes." + today))
        if self.cores < (os.cpu_count() or self.cores):
            self.add("", (
                f"The run was held to {self.cores} of the machine's {os.cpu_count()} processors "
                f"(taskset), so that the others were left to other work; \"all\" below means those "
                f"{self.cores}."))
        load = self.results.work / "load.txt"
        if load.exists():
            start, end = (load.read_text().split() + ["?", "?"])[:2]
            self.add("", (
                f"The machine's load average (one minute) was {start} when the run began and {end} "
                "when it ended: other work on the machine shares its processors."))
        self.add("")

    def targets(self, chart_name):
        self.add("## Targets", "", (
            "Each row: VESKAN's ratio to its peer and to the floor on all "
            f"{self.cores} processors, and to the peer with all three on one processor, each "
            "with its target; VESKAN's median on all processors over its median on one, which "
            "must not be above 1 beyond noise (marked \"slower\" when the middle halves of the "
            "two sets of runs do not overlap, all's above one's); its processor time (user and "
            f"system, means of hyperfine's figures) on all over that on one, at most {CPU_LIMIT}; "
            "and its peak memory (GNU time's maximum resident set) on all processors and on "
            f"one, at most {MEMORY_LIMIT_MIB} MiB. \"Met\" names the targets missed."), "")
        self.add(
            "| row | peer | ratio | target | over floor | target | on 1: ratio | target "
            f"| all / 1 | processor time, all / 1 (≤ {CPU_LIMIT}) "
            f"| peak memory, all / 1 (≤ {MEMORY_LIMIT_MIB} MiB) | met |",
            "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
        for m in self.rows:
            row = m.row
            over, slower = m.all_over_one
            memory = " / ".join(f"{kib / 1024:.1f}" if kib else "?" for kib in m.memory)
            missed = m.missed()
            self.add(
                f"| {row.title} | {row.peer if m.peer else '—'} | {figure(m.vs_peer)} "
                f"| {bound(row.peer_target)} | {figure(m.vs_floor)} | {bound(row.floor_target)} "
                f"| {figure(m.vs_peer_one)} | {bound(row.one_target)} "
                f"| {over:.2f}{', slower' if slower else ''} "
                f"| {f'{m.cpu_ratio:.2f}' if m.cpu_ratio else '—'} | {memory} MiB "
                f"| {'no: ' + ', '.join(missed) if missed else 'yes'} |")
        self.add("", f"![Each row's time over its peer's and over the floor's, on all processors "
                 f"and on one, with the targets]({chart_name})", "", (
                     "In the chart, a dot is the ratio of the medians, its line the middle half "
                     "of the ratios of the runs paired by their place in the same round, and a "
                     "red mark the target; the scale is logarithmic."), "")

    def times(self):
        self.add("## Times", "", (
            "The medians behind the ratios, with their quartiles in milliseconds, on all "
            f"{self.cores} processors and on one; the runs of each command in all."), "",
            f"| row | command | runs | all {self.cores} | 1 |", "|---|---|---:|---:|---:|")
        for m in self.rows:
            lines = [("VESKAN", m.ours, m.ours_one), (m.row.peer, m.peer, m.peer_one),
                     ("floor", m.floor, m.floor_one), ("today", m.today, m.today_one)]
            first = True
            for who, every, one in lines:
                if (every is None and one is None) or (who == "today" and every is m.peer):
                    continue
                command = short((every or one).command, self.results.work)
                self.add(
                    f"| {m.row.title if first else ''} | {who}: `{command}` "
                    f"| {len((every or one).times)} | {spread(every) if every else '—'} "
                    f"| {spread(one) if one else '—'} |")
                first = False
        self.add("")

    def scaling(self):
        header = ["1", "2", "4", "8", "all"]
        table, two_core = [], []
        for m in self.rows:
            medians = {"1": m.ours_one.median, "all": m.ours.median}
            for count in ("2", "4", "8"):
                scaled = self.results.load(f"scale-{m.name}", count)
                if scaled:
                    medians[count] = scaled[0].median
            if m.today_one:
                medians["today"] = m.today_one.median
            table.append(medians)
            two = medians.get("2", medians["all"] if self.cores == 2 else None)
            if m.today_one and two is not None:
                ratio = two / m.today_one.median
                two_core.append(
                    f"| {m.row.title} | {ms(m.today_one.median)} | {ms(two)} | {ratio:.2f} "
                    f"| {'yes' if ratio <= 1.0 else 'no'} |")
        columns = [c for c in (["today"] if self.base else []) + header if any(c in t for t in table)]
        if not table:
            return
        self.add("## Scaling", "", (
            "VESKAN's medians with hyperfine under `taskset -c` on the first 1, 2, 4 and 8 of "
            f"the processors and on all {self.cores}; 1 and all are the runs of the targets, "
            "the others are timed in rounds of their own (`today, 1`: today's build on one "
            "processor)."), "")
        if two_core:
            self.add((
                "On 2 processors every row should be no slower than today's build on one (both "
                "with hyperfine under taskset). Two runs of one and the same build differ by a "
                "few hundredths here: compare the columns of today's build and this one on one "
                "processor."), "",
                "| row | today, 1 | 2 | ratio | met |", "|---|---:|---:|---:|---|", *two_core, "")
        labels = {"today": "today, 1", "all": f"all {self.cores}"}
        self.add("| row | " + " | ".join(labels.get(c, c) for c in columns) + " |",
                 "|---|" + "---:|" * len(columns))
        for m, medians in zip(self.rows, table):
            self.add(f"| {m.row.title} | " + " | ".join(ms(medians[c]) if c in medians else "—" for c in columns) + " |")
        self.add("", "## Processor time", "", (
            "User and system time of VESKAN's runs in the targets (hyperfine's means, over all "
            f"rounds), on one processor and on all {self.cores}, and their ratio; the bound is "
            f"{CPU_LIMIT}."), "",
            f"| row | 1 | all {self.cores} | ratio | within the bound |", "|---|---:|---:|---:|---|")
        for m in self.rows:
            if m.cpu_ratio:
                self.add(f"| {m.row.title} | {ms(m.ours_one.cpu)} | {ms(m.ours.cpu)} | {m.cpu_ratio:.2f} "
                         f"| {'yes' if m.cpu_ratio <= CPU_LIMIT else 'no'} |")
        self.add("")

    def sizes(self):
        sizes = [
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
        sized = [(unit, columns, [(title, self.results.load(name)) for name, title in rows])
                 for unit, columns, rows in sizes]
        if not any(commands for _, _, rows in sized for _, commands in rows):
            return
        self.add("## Cost against input size", "", (
            "Medians per input, timed in rounds like the rows above, on all processors; the "
            "last column is the largest input's time over the smallest's, for an input eight "
            "times as large."))
        for unit, columns, rows in sized:
            self.add("", f"| {unit} | " + " | ".join(columns) + " | largest / smallest |",
                     "|---|" + "---:|" * (len(columns) + 1))
            for title, commands in rows:
                if commands:
                    medians = [runs.median for runs in commands]
                    self.add(f"| {title} | " + " | ".join(ms(m) for m in medians)
                             + f" | {medians[-1] / medians[0]:.1f} |")
        self.add("")

    def memory(self):
        path = self.results.work / "memory.tsv"
        if not path.exists():
            return
        self.add("## Peak memory", "", (
            "Maximum resident set size on the largest inputs (that of each row of the targets "
            f"is in its table); the bound for VESKAN is {MEMORY_LIMIT_MIB} MiB."), "",
            "| run | maximum resident set | within the bound |", "|---|---:|---|")
        for line in path.read_text().splitlines():
            label, kib = line.split("\t")
            mib = int(kib) / 1024 if kib else float("nan")
            within = "" if "(peer)" in label else ("yes" if mib <= MEMORY_LIMIT_MIB else "no")
            self.add(f"| {label} | {mib:.1f} MiB | {within} |")
        self.add("")

    def chart(self):
        """The chart's groups: one per row that has a peer or a floor."""
        groups = []
        for m in self.rows:
            if m.name == "startup":
                continue
            lines = []
            for against, every, one, target, one_target in [
                    (m.row.peer, m.vs_peer, m.vs_peer_one, m.row.peer_target, m.row.one_target),
                    ("floor", m.vs_floor, m.vs_floor_one, m.row.floor_target, None)]:
                if every:
                    lines.append(chart.Line(f"vs {against}, all {self.cores}", *every, target, True))
                if one:
                    lines.append(chart.Line(f"vs {against}, 1", *one, one_target, False))
            groups.append(chart.Group(m.row.label, lines))
        return chart.svg(groups, self.cores)

    def write(self, out):
        svg_path = out.with_suffix(".svg")
        self.introduction()
        self.targets(svg_path.name)
        self.times()
        self.scaling()
        self.sizes()
        self.memory()
        svg_path.write_text(self.chart())
        out.write_text("\n".join(self.out).rstrip("\n") + "\n")


def short(command, work):
    """The command as typed in the corpus folder, with veskan by its name alone."""
    command = re.sub(r"\S*/veskan_floor\b", "veskan_floor", command.replace(str(work) + "/", ""))
    return re.sub(r"\S*/veskan\b", "veskan", command)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("work", type=pathlib.Path)
    parser.add_argument("cores", type=int)
    parser.add_argument("--base", default="")
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()
    Report(Results(args.work), args.cores, args.base).write(args.out)


if __name__ == "__main__":
    main()
