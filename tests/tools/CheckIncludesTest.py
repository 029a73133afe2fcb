"""The include check reports each kind of bad include in a small tree with its file and line,
lets the allowed ones through, and finds nothing in the project's own tree."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "check-includes")


def run(root):
    result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


class CheckIncludesTest(unittest.TestCase):
    def test_fixture_reports_each_kind_once(self):
        code, lines = run(os.path.join(HERE, "fixture"))
        self.assertEqual(code, 1)
        expected = [
            ("src/library/core/Upward.cpp:2:", "'core' is below 'application'"),
            ("src/library/gui/Panel.cpp:3:", "'gui' is below 'scene'"),
            ("src/library/image/Format.h:3:", "does not link the platform layer 'platform/d3d11'"),
            ("src/library/nodes/Node.cpp:3:", "scene folder 'nodes' comes before 'geometry'"),
            ("src/library/nodes/objects/Light.cpp:3:", "scene folder 'nodes/objects' comes before 'view'"),
            ("src/platform/gdi/Font.cpp:1:", "platform layer 'platform/gdi' does not link 'platform/d3d11'"),
            ("src/platform/win32/Threads.cpp:2:", "platform layer 'platform/win32' may not include the library"),
        ]
        self.assertEqual(len(lines), len(expected), "\n".join(lines))
        for line, (place, rule) in zip(lines, expected):
            self.assertTrue(line.startswith(place), line)
            self.assertIn(rule, line)

    def test_project_tree_passes(self):
        code, lines = run(os.path.join(HERE, "..", ".."))
        self.assertEqual((code, lines), (0, []))


if __name__ == "__main__":
    unittest.main()
