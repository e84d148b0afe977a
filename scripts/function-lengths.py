#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Lists the C++ functions longer than a limit (80 lines by default) under the given folders.

A function's length is counted as the before-stop hook counts it: from the line of its opening
brace to the line of its closing brace. Functions defined inside a class count too; a lambda or a
local class counts as part of the function around it. Comments and string literals are blanked
first, so a brace in either never counts.

Usage: function-lengths.py [--max N] [--all] FOLDER...  (exit 1 when a function is too long;
--all lists every function, longest first)
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".mm")


def blank_comments_and_strings(text):
    """Comments, string and character literals become blanks; line breaks stay where they were."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            # A ' between digits is a digit separator (1'000), not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


FUNCTION_TAIL = re.compile(r"^(\s|const|noexcept|override|final|mutable|volatile|&|->\s*[\w:<>*&, ]+)*$")
SCOPE_HEAD = re.compile(r"\b(namespace|class|struct|union|enum)\b|extern\s*$")


def classify(head):
    """What a brace opened at namespace or class scope starts, from the text since the last ; { }."""
    if "(" not in head:
        return "scope" if SCOPE_HEAD.search(head) else "other"
    if re.search(r"\bnamespace\b", head):
        return "scope"
    tail = head[head.rfind(")") + 1:]
    if FUNCTION_TAIL.match(tail):
        return "other" if re.search(r"=\s*\[", head) else "function"
    if re.search(r"\)\s*:[^:]", head[head.rfind(")") - 1:] if ")" in head else "") or (
            ":" in tail and re.search(r"\w\s*$", tail)):
        return "init"  # a member initialiser in a constructor's list: the body's brace comes later
    if re.match(r"^\s*(,\s*\w+\s*\{?[^{}]*)*\s*$", tail) is not None:
        return "function"
    return "other"


def functions_in(path):
    text = blank_comments_and_strings(open(path, encoding="utf-8", errors="replace").read())
    stack = []  # (kind, line, name)
    head_start = 0
    line = 1
    found = []
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == "{":
            inside_function = any(kind == "function" for kind, _, _ in stack)
            head = text[head_start:i]
            kind = "block" if inside_function else classify(head)
            if kind == "init":
                stack.append((kind, line, ""))
                continue  # the constructor's head goes on after the initialiser
            name = ""
            if kind == "function":
                parts = re.split(r"\)\s*:(?!:)", head)
                signature = parts[0] + ")" if len(parts) > 1 else head  # without a constructor's initialisers
                m = re.search(r"([~\w:<>]+)\s*\([^()]*(\([^()]*\)[^()]*)*\)[^()]*$", signature)
                name = m.group(1) if m else head.strip().split("\n")[-1][:40]
            stack.append((kind, line, name))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, opened, name = stack.pop()
                if kind == "function":
                    found.append((line - opened, path, opened, name))
            head_start = i + 1
        elif c == ";" and not any(kind == "function" for kind, _, _ in stack):
            head_start = i + 1
        elif c == "#" and text[head_start:i].strip() == "":
            # A preprocessor line is not part of the next declaration's head.
            end = text.find("\n", i)
            head_start = len(text) if end < 0 else end
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max", type=int, default=80)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    found = []
    for folder in args.folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    found.extend(functions_in(os.path.join(root, name)))
    found.sort(key=lambda f: (-f[0], f[1], f[2]))
    too_long = [f for f in found if f[0] > args.max]
    for length, path, opened, name in (found if args.all else too_long):
        print(f"{path}:{opened}: {name} {length} lines")
    if not args.all:
        print(f"{len(too_long)} of {len(found)} functions longer than {args.max} lines")
    return 1 if too_long else 0


if __name__ == "__main__":
    sys.exit(main())
