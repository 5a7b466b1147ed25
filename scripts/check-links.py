#!/usr/bin/env python3
"""Checks the relative links of README.md and docs/: each must lead to a file or folder of the
repository, and a link with a #fragment into a Markdown file to one of that file's headings, as the
code host makes their anchors. Prints each link that leads nowhere with its file and line, and fails.

    python3 scripts/check-links.py [repository folder]
"""
import os
import re
import sys
from urllib.parse import unquote

FENCE = re.compile(r'^\s{0,3}(```|~~~)')
HEADING = re.compile(r'^\s{0,3}(#{1,6})\s+(.*?)(\s+#+)?\s*$')
CODE_SPAN = re.compile(r'(`+)(.+?)\1')
INLINE_LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(\s+"[^"]*")?\s*$')
SCHEME = re.compile(r'^([a-zA-Z][a-zA-Z0-9+.-]*:|//)')


def prose_lines(path):
    """The lines of a Markdown file with their numbers, leaving out fenced and indented code."""
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    in_fence = in_code = False
    previous_blank = True
    for number, line in enumerate(lines, 1):
        blank = not line.strip()
        if FENCE.match(line):
            in_fence = not in_fence
        elif not in_fence:
            indented = line.startswith(('    ', '\t'))
            if in_code and not blank and not indented:
                in_code = False
            elif previous_blank and indented and not blank:
                in_code = True
            if not in_code:
                yield number, line
        previous_blank = blank


def anchor(heading):
    """The anchor the code host gives a heading: its text lower-cased, without punctuation and
    formatting, blanks turned into hyphens."""
    text = re.sub(r'!?\[([^\]]*)\]\([^)]*\)', r'\1', heading)
    text = text.replace('`', '').lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        m = HEADING.match(line)
        if not m:
            continue
        base = anchor(m.group(2))
        name, n = base, 0
        while name in found:
            n += 1
            name = f'{base}-{n}'
        found.add(name)
    return found


def links(path):
    for number, line in prose_lines(path):
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1)
            continue
        for m in INLINE_LINK.finditer(CODE_SPAN.sub('', line)):
            yield number, m.group(1)


def fault(root, source, target, anchor_cache):
    """What is wrong with a relative link, or None."""
    path, _, fragment = target.partition('#')
    path = unquote(path)
    if not path:
        resolved = source
    elif path.startswith('/'):
        resolved = os.path.normpath(os.path.join(root, path.lstrip('/')))
    else:
        resolved = os.path.normpath(os.path.join(os.path.dirname(source), path))
    if os.path.relpath(resolved, root).startswith('..'):
        return 'leads out of the repository'
    if not os.path.exists(resolved):
        return 'leads to no file'
    if fragment and resolved.endswith('.md'):
        if resolved not in anchor_cache:
            anchor_cache[resolved] = anchors(resolved)
        if unquote(fragment).lower() not in anchor_cache[resolved]:
            return f"leads to no heading '{fragment}' in {os.path.relpath(resolved, root)}"
    return None


def documents(root):
    found = [os.path.join(root, 'README.md')]
    for folder, _, files in sorted(os.walk(os.path.join(root, 'docs'))):
        found += [os.path.join(folder, f) for f in sorted(files) if f.endswith('.md')]
    return [f for f in found if os.path.isfile(f)]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    anchor_cache = {}
    faults = 0
    for source in documents(root):
        for number, target in links(source):
            if SCHEME.match(target):
                continue
            why = fault(root, source, target, anchor_cache)
            if why:
                print(f'check-links: {os.path.relpath(source, root)}:{number}: {target} {why}', file=sys.stderr)
                faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
