"""Turns the hyperfine results and peak-memory figures of bench/run.sh into Markdown."""
import json
import pathlib
import platform
import sys

work = pathlib.Path(sys.argv[1])
cores = sys.argv[2]

TITLES = {
    "page-many": "page: 5000 files, 40 MB",
    "page-half": "page: 2500 files, 20 MB",
    "page-big": "page: one file, 200 MB",
    "page-big-half": "page: one file, 100 MB",
    "unpage-flat": "unpage: 5000 components into one folder",
    "list-many": "list: 5000 components, 40 MB",
    "list-big": "list: one component, 200 MB",
    "list-big-half": "list: one component, 100 MB",
    "check-big": "check: 200 MB",
    "check-big-half": "check: 100 MB",
}


def short(command):
    command = command.replace(str(work) + "/", "")
    if "veskan" in command:
        return "veskan " + command.split("veskan ", 1)[1]
    return command


out = ["# Benchmarks", ""]
out.append(
    f"Measured by `bench/run.sh` on one machine: {cores} cores, {platform.machine()}, "
    "warm page cache, release build. Medians of hyperfine runs; the ratio is VESKAN's "
    "median over the peer's (below 1 means VESKAN is faster)."
)
out.append("")
for name, title in TITLES.items():
    path = work / "json" / f"{name}.json"
    if not path.exists():
        continue
    results = json.loads(path.read_text())["results"]
    ours = results[0]
    out.append(f"## {title}")
    out.append("")
    out.append("| command | median | ratio |")
    out.append("|---|---:|---:|")
    for result in results:
        ratio = ours["median"] / result["median"]
        out.append(f"| `{short(result['command'])}` | {result['median'] * 1000:.0f} ms | "
                   f"{'' if result is ours else f'{ratio:.2f}'} |")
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
