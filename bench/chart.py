"""Draws the chart of the target rows as SVG: each row's ratios to its peer and to the floor, on
all processors and on one, on a logarithmic axis with each target marked. Standard library only.
"""
import math
from dataclasses import dataclass
from xml.sax.saxutils import escape


@dataclass
class Line:
    label: str
    ratio: float
    low: float  # the middle half of the paired runs' ratios
    high: float
    target: float | None
    every: bool  # on all processors (a filled dot), or on one (a hollow one)


@dataclass
class Group:
    label: str
    lines: list


WIDTH = 980
PLOT_LEFT, PLOT_RIGHT = 250, 820  # the axis; the labels left of it, the figures right of it
TOP = 118  # below the title, the legend and the upper tick labels
GROUP_HEAD, LINE_HEIGHT, GROUP_GAP = 22, 19, 8
FONT = "DejaVu Sans, Helvetica, Arial, sans-serif"
MET, MISSED, NO_TARGET, TARGET = "#1a7f37", "#cf222e", "#0969da", "#a40e26"
# The round values an axis may mark, the roundest first: those that keep their labels apart
# are taken in this order.
TICKS = [1, 0.5, 2, 0.1, 10, 0.2, 5, 0.01, 100, 0.05, 20, 0.3, 3, 0.02, 50, 0.7, 1.5, 0.4, 4,
         0.8, 1.25, 0.6, 0.25, 2.5, 0.15, 7, 0.03, 30, 15]


class Axis:
    """A logarithmic axis over the ratios and targets, with 1 always on it."""

    def __init__(self, values):
        values = [v for v in values if v and v > 0] + [1.0]
        self.low = math.log(min(values) / 1.15)
        self.high = math.log(max(values) * 1.15)

    def x(self, value):
        value = min(max(math.log(value), self.low), self.high)
        return PLOT_LEFT + (value - self.low) / (self.high - self.low) * (PLOT_RIGHT - PLOT_LEFT)

    def ticks(self, spacing=38):
        """The round values on the axis that keep their labels apart."""
        chosen = []
        for tick in TICKS:
            inside = self.low <= math.log(tick) <= self.high
            if inside and all(abs(self.x(tick) - self.x(c)) >= spacing for c in chosen):
                chosen.append(tick)
        return sorted(chosen)


def colour(line):
    if line.target is None:
        return NO_TARGET
    return MET if line.ratio <= line.target else MISSED


def text(x, y, body, size=13, anchor="start", weight="normal", fill="#1f2328"):
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" text-anchor="{anchor}" '
            f'font-weight="{weight}" fill="{fill}">{escape(body)}</text>')


def dot(x, y, fill, every):
    return (f'<circle cx="{x:.1f}" cy="{y:.1f}" r="5" fill="{fill if every else "#ffffff"}" '
            f'stroke="{fill}" stroke-width="2"/>')


def figure(value):
    return f"{value:g}" if value >= 1 else f"{value:.2f}".rstrip("0").rstrip(".")


def legend(cores):
    y = 52
    parts = [
        dot(20, y - 4, "#57606a", True), text(32, y, f"all {cores} processors"),
        dot(190, y - 4, "#57606a", False), text(202, y, "1 processor (taskset -c 0)"),
        f'<line x1="420" y1="{y - 4}" x2="470" y2="{y - 4}" stroke="#57606a" stroke-width="2"/>',
        text(478, y, "middle half of the paired runs"),
        f'<rect x="700" y="{y - 11}" width="24" height="14" fill="{MISSED}" fill-opacity="0.1"/>',
        f'<line x1="700" y1="{y - 11}" x2="700" y2="{y + 3}" stroke="{TARGET}" stroke-width="2.5"/>',
        text(732, y, "target (beyond it: missed)"),
    ]
    y += 22
    for x, fill, body in [(20, MET, "within its target"), (190, MISSED, "misses its target"),
                          (420, NO_TARGET, "no target")]:
        parts += [f'<rect x="{x - 5}" y="{y - 10}" width="10" height="10" fill="{fill}"/>',
                  text(x + 12, y, body)]
    return parts


def svg(groups, cores):
    lines = [line for group in groups for line in group.lines]
    axis = Axis([v for line in lines for v in (line.ratio, line.low, line.high, line.target)])
    height = TOP + sum(GROUP_HEAD + LINE_HEIGHT * len(g.lines) + GROUP_GAP for g in groups) + 34
    bottom = height - 34
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
        f'viewBox="0 0 {WIDTH} {height}" font-family="{FONT}">',
        f'<rect width="{WIDTH}" height="{height}" fill="#ffffff"/>',
        text(12, 24, "VESKAN's time over its peer's and the floor's (below 1: VESKAN is faster)",
             size=16, weight="bold"),
        *legend(cores),
    ]
    parts.append(text(PLOT_RIGHT + 12, TOP - 17, "ratio (target)", size=12, fill="#57606a"))
    y = TOP
    for index, group in enumerate(groups):  # every other group on a shaded band, under the grid
        group_height = GROUP_HEAD + LINE_HEIGHT * len(group.lines) + GROUP_GAP
        if index % 2 == 0:
            parts.append(f'<rect x="0" y="{y - 4}" width="{WIDTH}" height="{group_height}" fill="#f6f8fa"/>')
        y += group_height
    for tick in axis.ticks():
        x = axis.x(tick)
        strong = tick == 1
        parts.append(f'<line x1="{x:.1f}" y1="{TOP - 12}" x2="{x:.1f}" y2="{bottom}" '
                     f'stroke="{"#57606a" if strong else "#d0d7de"}" stroke-width="{1.5 if strong else 1}"/>')
        for y in (TOP - 17, bottom + 16):
            parts.append(text(x, y, figure(tick), size=12, anchor="middle", fill="#57606a"))
    y = TOP
    for group in groups:
        parts.append(text(12, y + 14, group.label, weight="bold"))
        y += GROUP_HEAD
        for line in group.lines:
            middle = y + LINE_HEIGHT / 2
            fill = colour(line)
            parts.append(text(30, middle + 4.5, line.label))
            if line.target is not None:
                tx = axis.x(line.target)
                parts += [
                    f'<rect x="{tx:.1f}" y="{middle - 7:.1f}" width="{PLOT_RIGHT - tx:.1f}" height="14" '
                    f'fill="{MISSED}" fill-opacity="0.1"/>',
                    f'<line x1="{tx:.1f}" y1="{middle - 8:.1f}" x2="{tx:.1f}" y2="{middle + 8:.1f}" '
                    f'stroke="{TARGET}" stroke-width="2.5"/>',
                ]
            parts += [
                f'<line x1="{axis.x(line.low):.1f}" y1="{middle:.1f}" x2="{axis.x(line.high):.1f}" '
                f'y2="{middle:.1f}" stroke="{fill}" stroke-width="2"/>',
                dot(axis.x(line.ratio), middle, fill, line.every),
                text(PLOT_RIGHT + 12, middle + 4.5,
                     f"{line.ratio:.2f}" + (f" (≤ {line.target:g})" if line.target is not None else ""),
                     fill=fill, weight="bold" if line.target is not None else "normal"),
            ]
            y += LINE_HEIGHT
        y += GROUP_GAP
    parts.append("</svg>")
    return "\n".join(parts) + "\n"
