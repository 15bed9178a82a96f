#!/usr/bin/env python3
"""kestrel-unpack as a user meets it: exit statuses, the text and JSON
reports, and what it leaves in the temporary directory."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL, ZIP_FIXTURES, SAMPLES = sys.argv[1:4]


def unpack(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


class KestrelUnpackTest(unittest.TestCase):
    def test_sample_walks_cleanly(self):
        result = unpack(os.path.join(SAMPLES, "sample.zip"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("OK             docs/readme.txt -> zip", result.stdout)
        self.assertIn("3 extracted (50830 bytes), 0 refused or failed; close clean", result.stdout)

    def test_json_lines_and_kept_files(self):
        with tempfile.TemporaryDirectory() as temp:
            result = unpack("--json", "--keep", "--temp", temp, "--limit", "100",
                            os.path.join(ZIP_FIXTURES, "limit.zip"))
            self.assertEqual(result.returncode, 1, "an entry over the limit is not OK")
            events = [json.loads(line) for line in result.stdout.splitlines()]
            self.assertEqual([e["event"] for e in events], ["open", "get", "get", "get", "get", "close"])
            gets = [e for e in events if e["event"] == "get"]
            self.assertEqual([e["result"] for e in gets], ["OK", "TOO_LARGE", "OK", "END_OF_ARCHIVE"])
            self.assertEqual(gets[0]["entry"], "exact.bin")
            self.assertEqual(gets[0]["size"], 100)
            self.assertEqual(sorted(os.listdir(temp)), sorted([gets[0]["temp"], gets[2]["temp"]]))

    def test_temporary_files_are_removed_by_default(self):
        with tempfile.TemporaryDirectory() as temp:
            self.assertEqual(unpack("--temp", temp, os.path.join(SAMPLES, "sample.zip")).returncode, 0)
            self.assertEqual(os.listdir(temp), [])

    def test_unusable_input_and_usage_errors(self):
        with tempfile.TemporaryDirectory() as temp:
            text = os.path.join(temp, "notes.txt")
            with open(text, "w") as f:
                f.write("not an archive\n")
            cases = [
                ([text], "no family recognises"),
                (["--family", "zip", text], "does not open"),
                (["--family", "lzh", text], "unknown family"),
                (["--limit", "-1", text], "--limit"),
                (["--bogus", text], "unknown or incomplete option"),
                ([], "no archive given"),
            ]
            for args, message in cases:
                result = unpack(*args)
                self.assertEqual(result.returncode, 2, args)
                self.assertIn(message, result.stderr, args)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
