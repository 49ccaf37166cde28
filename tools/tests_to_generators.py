#!/usr/bin/env python3
"""Converts a task's tests.yaml (the suite's former test manifest) into generators/generators.yaml.

    tools/tests_to_generators.py [PACKAGE_DIR...]   (default: the four tasks' <task>/package)

The tests become the manifest's tree of groups and cases, in the same order: a test with a
`generate` command is a case of that command, a committed test (and each self-test) a case
without a rule, whose files in data/ stay as they are. What the manifest's keys do not say goes
under the tool-specific key `suite:` (allowed in the manifest's directory dictionaries): at the
top the deliverables (main, validator, checker or judge), several_answers, bounds and
waive_bounds; in each group, per case name, its purpose, targets, size, args and (self-tests of
invalid_input) line. The comments before a top-level key of tests.yaml are kept before the part
they describe. tests.yaml is then removed. Rerunnable: a package whose tests.yaml is gone is left
as it is; one that has it again (after a merge) is converted again.
"""
import json
import os
import re
import sys

import yaml

TOP = ("main", "validator", "checker", "judge", "several_answers", "bounds", "waive_bounds")
SELF_TESTS = ("invalid_input", "valid_output", "invalid_output")
NOTES = ("purpose", "targets", "size", "args", "line")
PLAIN = re.compile(r"[A-Za-z_][A-Za-z0-9 _.,;()+=^*<>/'·-]*\Z")


def scalar(v, in_flow=False):
    """A YAML scalar for `v`: plain where it reads back as the same text, else double-quoted."""
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return str(v)
    s = str(v)
    if (PLAIN.match(s) and ": " not in s and " #" not in s and not s.endswith(" ") and s not in ("true", "false", "null", "yes", "no")
            and not (in_flow and any(c in s for c in ",[]{}"))):
        return s
    return json.dumps(s, ensure_ascii=False)


def flow(v):
    if isinstance(v, list):
        return "[" + ", ".join(flow(i) for i in v) + "]"
    if isinstance(v, dict):
        return "{" + ", ".join(f"{scalar(k, True)}: {flow(x)}" for k, x in v.items()) + "}"
    return scalar(v, True)


def key(name):
    """A case or group name as a key: quoted when it could read as a number or another type."""
    return json.dumps(name) if re.fullmatch(r"[0-9][0-9_.eE+-]*", name) or not PLAIN.match(name) else name


def comments(text):
    """The comment block at the head of the file, and the comment lines just before each top-level key."""
    lines = text.splitlines()
    header = []
    while lines and lines[0].startswith("#"):
        header.append(lines.pop(0))
    before, inline, pending = {}, {}, []
    for line in lines:
        if line.startswith("#"):
            pending.append(line)
        elif re.match(r"[A-Za-z_]+:", line):
            before[line.split(":")[0]] = pending
            pending = []
            if m := re.match(r"([A-Za-z_]+): [^#'\"]*?(  # .*)$", line):
                inline[m.group(1)] = m.group(2)
        elif not line.strip():
            pending = []
    return header, before, inline


def convert(pkg):
    src = os.path.join(pkg, "tests.yaml")
    dst = os.path.join(pkg, "generators", "generators.yaml")
    if not os.path.exists(src):
        print(f"{pkg}: no tests.yaml; {'already converted' if os.path.exists(dst) else 'nothing to convert'}")
        return
    text = open(src, encoding="utf-8").read()
    doc = yaml.safe_load(text)
    header, before, inline = comments(text)
    unknown = set(doc) - set(TOP) - set(SELF_TESTS) - {"tests"}
    if unknown:
        sys.exit(f"{src}: keys this converter does not know: {sorted(unknown)}")

    # The tree of groups: path -> ordered {name: ("case", test) | ("group", path)}.
    tree = {"": {}}
    order = []

    def add(path, item):
        parts = path.split("/")
        folder = ""
        for part in parts[:-1]:
            sub = (folder + "/" if folder else "") + part
            if sub not in tree:
                tree[sub] = {}
                tree[folder][part] = ("group", sub)
            folder = sub
        if parts[-1] in tree[folder]:
            sys.exit(f"{src}: `{path}` twice")
        tree[folder][parts[-1]] = ("case", item)
        order.append(path)

    for t in doc.get("tests") or []:
        unknown = set(t) - {"name", "generate"} - set(NOTES)
        if unknown:
            sys.exit(f"{src}: {t.get('name')}: keys this converter does not know: {sorted(unknown)}")
        add(t["name"], t)
    for kind in SELF_TESTS:
        for t in doc.get(kind) or []:
            add(kind + "/" + t["name"], {k: v for k, v in t.items() if k != "name"})

    # The manifest makes its cases folder by folder: the tree must keep the tests' order.
    walked = []

    def walk(folder):
        for name, (what, x) in tree[folder].items():
            if what == "case":
                walked.append((folder + "/" if folder else "") + name)
            else:
                walk(x)

    walk("")
    if walked != order:
        sys.exit(f"{src}: the tests of one group are not listed together; the manifest would reorder them")

    out = header + ["# The tree of data/ (generators.yaml of the format); `suite:` keys hold this suite's own notes:",
                    "# the deliverables and the statement's bounds at the top, each case's purpose, targets, size,",
                    "# args and (invalid_input) the line its rejection names in its group.", "suite:"]
    for k in TOP:
        if k in doc:
            out += ["  " + c for c in before.get(k, [])]
            v = doc[k]
            if isinstance(v, dict):
                out.append(f"  {k}:")
                out += [f"    {scalar(b)}: {flow(r)}" for b, r in v.items()]
            elif isinstance(v, list):
                out.append(f"  {k}:")
                for i in v:
                    out += [("    - " if j == 0 else "      ") + f"{scalar(k)}: {scalar(x)}" for j, (k, x) in enumerate(i.items())]
            else:
                out.append(f"  {k}: {scalar(v)}{inline.get(k, '')}")

    def group(folder, indent):
        pad = " " * indent
        notes = [(n, {k: v for k, v in x.items() if k in NOTES})
                 for n, (what, x) in tree[folder].items() if what == "case"]
        notes = [(n, v) for n, v in notes if v]
        if notes:
            out.append(f"{pad}suite:")
            for n, v in notes:
                out.append(f"{pad}  {key(n)}:")
                out.extend(f"{pad}    {k}: {flow(x) if isinstance(x, list) else scalar(x)}" for k, x in v.items())
        out.append(f"{pad}data:")
        for name, (what, x) in tree[folder].items():
            if what == "group":
                if not folder:
                    out.extend(pad + "  " + c for c in before.get(name, []))
                out.append(f"{pad}  {key(name)}:")
                group(x, indent + 4)
            elif x.get("generate"):
                out.append(f"{pad}  {key(name)}: {scalar(x['generate'])}")
            else:
                out.append(f"{pad}  {key(name)}:")

    out += before.get("tests", [])
    group("", 0)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.remove(src)
    print(f"{pkg}: {len(order)} cases from tests.yaml into generators/generators.yaml")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    pkgs = sys.argv[1:] or [os.path.join(root, t, "package") for t in ("overlap", "guess", "radical", "rotation")]
    for p in pkgs:
        convert(p)


if __name__ == "__main__":
    main()
