#!/usr/bin/env python3
"""The longest functions of the suite's sources: lines from signature to closing brace.

Usage: tools/function_lengths.py [FOLDER ...] [--top N]   (default: suite/, the top 10)
Reads each .cpp and .hpp with comments and literals blanked, and takes every brace block
outside a function whose header ends like a function's (a closing parenthesis, then at most
const, noexcept, override, a trailing return type or a constructor's initialisers) as a function.
Lambdas and blocks count toward the function around them; tables (initialisers) are no function.
"""
import pathlib
import re
import sys

TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
FUNCTION_END = re.compile(r"\)\s*(?:const\b|noexcept\b|override\b|final\b|mutable\b|\s)*(?:->[^{;=]*)?$|\)\s*:\s*[\w:]+\s*[({].*$", re.S)


def blank(text):
    return TOKENS.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def functions(path):
    text = blank(path.read_text(errors="replace"))
    stack = []  # one entry per open brace: (is a function, its header's start offset)
    header = 0  # where the text since the last ; { } starts
    for at, c in enumerate(text):
        if c == "{":
            inside = any(f for f, _ in stack)
            head = text[header:at].strip()
            is_function = not inside and "=" not in head.split("(")[0] and bool(FUNCTION_END.search(head))
            start = header + len(text[header:at]) - len(text[header:at].lstrip())
            stack.append((is_function, start))
            header = at + 1
        elif c == "}":
            if stack:
                is_function, start = stack.pop()
                if is_function:
                    first = text.count("\n", 0, start) + 1
                    last = text.count("\n", 0, at) + 1
                    name = re.search(r"([\w:~]+)\s*\(", text[start:at])
                    yield last - first + 1, f"{path}:{first}", name.group(1) if name else "?"
            header = at + 1
        elif c == ";":
            header = at + 1


def main(argv):
    top = 10
    if "--top" in argv:
        at = argv.index("--top")
        top = int(argv[at + 1])
        argv = argv[:at] + argv[at + 2 :]
    roots = [pathlib.Path(a) for a in argv] or [pathlib.Path("suite")]
    files = sorted(p for r in roots for p in r.rglob("*") if p.suffix in (".cpp", ".hpp"))
    found = [f for p in files for f in functions(p)]
    for length, where, name in sorted(found, key=lambda f: -f[0])[:top]:
        print(f"{length:5d}  {name}  {where}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
