#!/usr/bin/env python3
"""The link check of the documents: which relative links it lets pass and which it names."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), '..', '..', 'scripts', 'check-links.py')

TARGETS = {
    'docs/topic.md': '# Topic\n\n## Setup\n\n## Setup\n\n## `kq` and D-Bus, OPC (UA)\n',
    'docs/images/view.png': '',
    'scripts/run.sh': '',
}

# (what the case shows, README.md's text, the faults expected: (line, link, why) each)
CASES = [
    ('files, folders, pictures and headings that exist pass',
     '[a](docs/topic.md) ![b](docs/images/view.png) [c](docs/) [d](scripts/run.sh#L2)\n'
     '[e](docs/topic.md#setup) [f](docs/topic.md#setup-1) [g](docs/topic.md#kq-and-d-bus-opc-ua)\n'
     '[h](#here) [i](/docs/topic.md) [j](docs/topic.md "title")\n\n## Here\n', []),
    ('a missing file is named', 'text\n[a](docs/none.md)\n', [(2, 'docs/none.md', 'leads to no file')]),
    ('a missing heading is named', '[a](docs/topic.md#install)\n',
     [(1, 'docs/topic.md#install', "leads to no heading 'install' in docs/topic.md")]),
    ('a second heading of one name has no third anchor', '[a](docs/topic.md#setup-2)\n',
     [(1, 'docs/topic.md#setup-2', "leads to no heading 'setup-2' in docs/topic.md")]),
    ('a missing heading of the file itself is named', '[a](#nowhere)\n',
     [(1, '#nowhere', "leads to no heading 'nowhere' in README.md")]),
    ('a reference definition is checked', '[a][r]\n\n[r]: docs/gone.md\n',
     [(3, 'docs/gone.md', 'leads to no file')]),
    ('a link out of the repository is named', '[a](../outside.md)\n',
     [(1, '../outside.md', 'leads out of the repository')]),
    ('addresses with a scheme are not checked', '[a](https://example.org/x) [b](mailto:a@b.c)\n', []),
    ('links in code are not checked',
     '`[a](none.md)`\n\n```\n[b](none.md)\n```\n\n    [c](none.md)\n\n[d](none.md)\n',
     [(9, 'none.md', 'leads to no file')]),
]


class CheckLinksTest(unittest.TestCase):
    def run_check(self, readme, docs_page=None):
        with tempfile.TemporaryDirectory() as root:
            files = dict(TARGETS, **{'README.md': readme})
            if docs_page is not None:
                files['docs/page.md'] = docs_page
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
                    f.write(text)
            done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            return done.returncode, done.stderr.splitlines()

    def test_cases(self):
        for what, readme, expected in CASES:
            with self.subTest(what):
                code, lines = self.run_check(readme)
                self.assertEqual(lines, [f'check-links: README.md:{n}: {link} {why}' for n, link, why in expected])
                self.assertEqual(code, 1 if expected else 0)

    def test_links_of_docs_pages_are_read_from_their_folder(self):
        code, lines = self.run_check('', '[a](topic.md#setup) [b](../README.md) [c](../topic.md)\n')
        self.assertEqual(lines, ['check-links: docs/page.md:1: ../topic.md leads to no file'])
        self.assertEqual(code, 1)


if __name__ == '__main__':
    unittest.main()
