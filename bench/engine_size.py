#!/usr/bin/env python3
"""What the engine's bytes are made of, from the linker map that the Windows tree writes.

    bench/engine_size.py [MAP] [--objects N]

MAP defaults to build/win/app/brimstead-engine.map. Prints the code, read-only data and unwind
tables per part (our layers, the C++ runtime, liblzma, nettle, ...) and the largest object files.
"""
import collections
import os
import re
import sys

SECTIONS = (".text", ".rdata", ".eh_frame", ".data", ".pdata", ".xdata")
LINE = re.compile(r"^ (\.\w+)\S*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)")
SPLIT_NAME = re.compile(r"^ (\.\w+)\S*$")
SPLIT_REST = re.compile(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)")


def contributions(path):
    """(section, size, object) for every input section the map lists."""
    pending = None
    with open(path, errors="replace") as lines:
        for line in lines:
            m = LINE.match(line)
            if m:
                pending = None
                yield m.group(1), int(m.group(2), 16), m.group(3)
                continue
            m = SPLIT_NAME.match(line.rstrip())
            if m:
                pending = m.group(1)
                continue
            m = SPLIT_REST.match(line)
            if pending and m:
                yield pending, int(m.group(1), 16), m.group(2)
            pending = None


def part_of(obj):
    if ".a(" in obj:
        return os.path.basename(obj.split("(")[0]).removeprefix("lib").removesuffix(".a")
    return os.path.basename(os.path.dirname(obj)) or obj


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    top = int(sys.argv[sys.argv.index("--objects") + 1]) if "--objects" in sys.argv else 15
    if "--objects" in sys.argv:
        args = [a for a in args if a != str(top)]
    path = args[0] if args else "build/win/app/brimstead-engine.map"
    parts = collections.defaultdict(collections.Counter)
    objects = collections.Counter()
    for section, size, obj in contributions(path):
        if section not in SECTIONS or size == 0:
            continue
        parts[part_of(obj)][section] += size
        objects[os.path.basename(obj)] += size
    total = sum(sum(c.values()) for c in parts.values())
    print(f"{'part':<22}{'code':>10}{'rdata':>10}{'unwind':>10}{'total':>10}")
    for name, c in sorted(parts.items(), key=lambda kv: -sum(kv[1].values())):
        unwind = c[".eh_frame"] + c[".pdata"] + c[".xdata"]
        print(f"{name:<22}{c['.text']:>10}{c['.rdata']:>10}{unwind:>10}{sum(c.values()):>10}")
    print(f"{'all':<22}{'':>30}{total:>10}\n")
    for name, size in objects.most_common(top):
        print(f"{size:>10}  {name}")


if __name__ == "__main__":
    main()
