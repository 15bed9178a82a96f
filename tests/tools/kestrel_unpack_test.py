#!/usr/bin/env python3
"""kestrel-unpack as a user meets it: its options, exit statuses and
messages, the text and JSON reports, what it leaves behind, the output
directory against hostile names, and recursion into archives inside."""
import json
import os
import resource
import subprocess
import sys
import tempfile
import unittest

TOOL, ZIP_FIXTURES, SAMPLES, FIXTURES, VERSION = sys.argv[1:6]
SAMPLE = os.path.join(SAMPLES, "sample.zip")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_fixtures  # noqa: E402


def unpack(*args, stdin=None, env=None):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, stdin=stdin, env=env)


def unpack_json(*args, open_files=None):
    """The JSON lines, read as strict UTF-8."""
    def limit_open_files():
        if open_files is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
    result = subprocess.run([TOOL, "--json", *args], capture_output=True, preexec_fn=limit_open_files)
    lines = result.stdout.decode("utf-8").splitlines()
    return result, [json.loads(line) for line in lines]


def gets(events):
    return [e for e in events if e["event"] == "get" and e["result"] != "END_OF_ARCHIVE"]


class ReportTest(unittest.TestCase):
    def test_sample_walks_cleanly(self):
        result = unpack(SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("OK             docs/readme.txt -> zip", result.stdout)
        self.assertIn("3 extracted (50830 bytes), 0 refused or failed; close clean", result.stdout)
        self.assertEqual(result.stderr, "", "no progress line when standard error is no terminal")

    def test_json_lines_and_kept_files(self):
        with tempfile.TemporaryDirectory() as temp:
            result, events = unpack_json("--keep", "--temp", temp, "--limit", "100",
                                         os.path.join(ZIP_FIXTURES, "limit.zip"))
            self.assertEqual(result.returncode, 1, "an entry over the limit is not OK")
            self.assertEqual({e["schema"] for e in events}, {1})
            self.assertEqual([e["event"] for e in events], ["open", "get", "get", "get", "get", "close", "summary"])
            calls = [e for e in events if e["event"] == "get"]
            self.assertEqual([e["result"] for e in calls], ["OK", "TOO_LARGE", "OK", "END_OF_ARCHIVE"])
            self.assertEqual((calls[0]["entry"], calls[0]["path"], calls[0]["size"]), ("exact.bin", "exact.bin", 100))
            self.assertEqual(sorted(os.listdir(temp)), sorted([calls[0]["temp"], calls[2]["temp"]]))
            self.assertEqual(events[-1], {"schema": 1, "event": "summary", "archives": 1, "ok": 2, "not_ok": 1,
                                          "bytes": 101, "exit_status": 1})

    def test_temporary_files_are_removed_by_default(self):
        with tempfile.TemporaryDirectory() as temp:
            self.assertEqual(unpack("--temp", temp, SAMPLE).returncode, 0)
            self.assertEqual(os.listdir(temp), [])
        result, events = unpack_json(SAMPLE)
        self.assertFalse(os.path.exists(events[0]["temp_dir"]), "the tool's own directory is removed")

    def test_standard_input(self):
        with tempfile.TemporaryDirectory() as temp, open(SAMPLE, "rb") as archive:
            result = unpack("--temp", temp, "-", stdin=archive)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("3 extracted (50830 bytes)", result.stdout)
            self.assertEqual(os.listdir(temp), [], "the copy of standard input is removed")

    def test_names_from_the_ansi_code_page(self):
        # Code page 1252: 0x80 euro sign, 0x93 left double quotation mark,
        # 0x9F Y with diaeresis, 0x81 undefined (a control character).
        archive = os.path.join(FIXTURES, "ansi-names.tar")
        expected = "ansi-\u20ac\u201c\u0178\u0081.txt"
        result, events = unpack_json(archive)
        self.assertEqual(gets(events)[0]["entry"], expected)
        utf8 = unpack(archive, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertIn("OK             ansi-\u20ac\u201c\u0178?.txt -> tar", utf8.stdout)
        ascii_only = unpack(archive, env=dict(os.environ, LC_ALL="C"))
        self.assertIn("OK             ansi-????.txt -> tar", ascii_only.stdout)
        with tempfile.TemporaryDirectory() as out:
            result, events = unpack_json("-o", out, archive)
            self.assertEqual(os.listdir(out), ["ansi-\u20ac\u201c\u0178_.txt"])
            self.assertEqual(gets(events)[0]["output"], "ansi-\u20ac\u201c\u0178_.txt")


class OptionTest(unittest.TestCase):
    def test_option_forms(self):
        cases = [  # arguments, exit status, text in the standard output
            (["--help"], 0, "Usage: kestrel-unpack [OPTION]... ARCHIVE"),
            (["-h"], 0, "--recursive[=DEPTH]"),
            (["--version"], 0, f"kestrel-unpack (Kestrel) {VERSION}\n"),
            (["-V"], 0, "code pages: OEM 437, ANSI 1252"),
            (["--family=zip", "--limit=1K", SAMPLE], 1, "TOO_LARGE      docs/readme.txt"),
            (["-f", "zip", "-s", "64K", SAMPLE], 0, "3 extracted"),
            (["--lim", "64k", "--fam=auto", SAMPLE], 0, "3 extracted"),
            ([os.path.join(FIXTURES, "old-odc.cpio")], 0, "OK             member.txt -> tar"),
            ([os.path.join(FIXTURES, "old-bin.cpio")], 0, "OK             member.txt -> tar"),
            ([os.path.join(FIXTURES, "member.txt.xz")], 0, "OK             member.txt -> tar"),
            ([os.path.join(FIXTURES, "member.txt.lzma")], 0, "OK             member.txt -> tar"),
            ([os.path.join(FIXTURES, "member.txt.zst")], 0, "OK             member.txt -> tar"),
            ([os.path.join(FIXTURES, "outer-sfx.exe")], 0, "OK             middle.tar.gz -> cabmscf"),
            (["--list", "--", SAMPLE], 0, "3 extracted"),
            ([SAMPLE, "--json"], 0, '"event":"summary"'),
            (["-jl", SAMPLE], 0, '"schema":1'),
            (["-r", SAMPLE], 0, "3 extracted"),
            (["--recursive=2", SAMPLE], 0, "3 extracted"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                result = unpack(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, result.stdout)
                self.assertEqual(result.stderr, "")

    def test_usage_errors(self):
        cases = [
            (["--bogus", SAMPLE], "unknown option '--bogus'"),
            (["-x", SAMPLE], "unknown option '-x'"),
            (["--json=yes", SAMPLE], "option '--json' takes no value"),
            (["--limit"], "option '--limit' needs a value"),
            (["-t"], "option '-t' needs a value"),
            (["--limit=-1", SAMPLE], "--limit takes a byte count up to 4294967295"),
            (["--limit=4G", SAMPLE], "--limit takes a byte count"),
            (["--limit=12Q", SAMPLE], "--limit takes a byte count"),
            (["--recursive=0", SAMPLE], "--recursive takes a depth from 1 to 255"),
            (["--family=lzh", SAMPLE], "unknown family 'lzh'"),
            (["--list", "--keep", SAMPLE], "--list, --keep and --output exclude each other"),
            (["-k", "-o", "out", SAMPLE], "--list, --keep and --output exclude each other"),
            ([], "no archive given"),
            ([SAMPLE, SAMPLE], "only one archive at a time"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = unpack(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"kestrel-unpack: {message}", result.stderr)
                self.assertIn("Try 'kestrel-unpack --help'", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_unusable_input_stops_before_any_work(self):
        with tempfile.TemporaryDirectory() as temp:
            text = os.path.join(temp, "notes.txt")
            with open(text, "w") as f:
                f.write("not an archive\n")
            missing = os.path.join(temp, "missing.zip")
            cases = [
                ([missing], f"{missing}: No such file or directory"),
                ([temp], f"{temp}: Is a directory"),
                ([text], f"{text}: no family recognises this file"),
                (["--family", "zip", text], f"{text}: the zip family does not open it"),
                (["--temp", missing, SAMPLE], f"--temp {missing}: No such file or directory"),
                (["--temp", text, SAMPLE], f"--temp {text}: Not a directory"),
                (["-o", os.path.join(text, "out"), SAMPLE], f"--output {text}/out: Not a directory"),
            ]
            if os.geteuid() != 0:
                unreadable = os.path.join(temp, "unreadable.zip")
                with open(unreadable, "wb"):
                    pass
                os.chmod(unreadable, 0)
                cases.append(([unreadable], f"{unreadable}: Permission denied"))
            for args, message in cases:
                with self.subTest(args=args):
                    result = unpack(*args)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr, f"kestrel-unpack: {message}\n")
                    self.assertEqual(result.stdout, "")
            self.assertEqual(sorted(os.listdir(temp)), ["notes.txt"] + (["unreadable.zip"] if os.geteuid() else []))


class OutputDirectoryTest(unittest.TestCase):
    def test_hostile_names_stay_inside(self):
        with tempfile.TemporaryDirectory() as sandbox:
            out, outside = os.path.join(sandbox, "out"), os.path.join(sandbox, "outside")
            os.makedirs(out)
            os.makedirs(outside)
            os.symlink(outside, os.path.join(out, make_fixtures.PLANTED_LINK))
            # Few open files: a deep name must not hold a descriptor per level.
            result, events = unpack_json("-o", out, os.path.join(FIXTURES, "hostile.tar"), open_files=64)
            self.assertEqual(result.returncode, 0, result.stderr)

            self.assertEqual(sorted(os.listdir(sandbox)), ["out", "outside"])
            self.assertEqual(os.listdir(outside), [], "nothing went through the planted link")
            calls = gets(events)
            self.assertEqual(len(calls), len(make_fixtures.HOSTILE_NAMES))
            for row, (call, (name, expected, renamed)) in enumerate(zip(calls, make_fixtures.HOSTILE_NAMES)):
                with self.subTest(name=name):
                    self.assertEqual(call["result"], "OK")
                    path = os.path.join(out, call["output"])
                    self.assertTrue(os.path.realpath(path).startswith(os.path.realpath(out) + os.sep))
                    self.assertFalse(os.path.islink(path))
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), b"row %d\n" % row)
                    if expected is not None:
                        self.assertEqual(call["output"], expected)
                    self.assertEqual(call["renamed"], renamed)
                    self.assertTrue(all(len(part.encode()) <= 255 for part in call["output"].split("/")))
            self.assertFalse(os.path.exists(events[0]["temp_dir"]), "the work directory is left empty and removed")


class RecursionTest(unittest.TestCase):
    def test_zip_in_tar_gz_in_cabinet(self):
        with tempfile.TemporaryDirectory() as out:
            result, events = unpack_json("--recursive", "-o", out, os.path.join(FIXTURES, "outer.cab"))
            self.assertEqual(result.returncode, 0, result.stderr)
            opens = [(e["path"], e["depth"], e["family"]) for e in events if e["event"] == "open"]
            self.assertEqual(opens, [("", 0, "cab"), ("middle.tar.gz", 1, "tar"), ("middle.tar.gz/inner.zip", 2, "zip")])
            paths = {e["path"]: e for e in gets(events)}
            self.assertEqual(sorted(paths), ["middle.tar.gz", "middle.tar.gz/beside.txt", "middle.tar.gz/inner.zip",
                                             "middle.tar.gz/inner.zip/deep.txt"])
            self.assertEqual(paths["middle.tar.gz/inner.zip"]["nested"], "walk")
            deep = paths["middle.tar.gz/inner.zip/deep.txt"]
            self.assertEqual((deep["entry"], deep["depth"], deep["output"]),
                             ("deep.txt", 2, "middle.tar.gz/inner.zip/deep.txt"))
            with open(os.path.join(out, "middle.tar.gz", "inner.zip", "deep.txt"), "rb") as f:
                self.assertEqual(f.read(), b"three archives down\n")
            self.assertEqual(events[-1]["archives"], 3)
        text = unpack("-r", os.path.join(FIXTURES, "outer.cab")).stdout
        self.assertIn("OK             middle.tar.gz/inner.zip/deep.txt -> zip", text)
        self.assertIn("in all: 3 archives, 4 extracted", text)

    def test_self_nesting_archive_stops_at_the_depth_limit(self):
        archive = os.path.join(FIXTURES, "self.gz")
        for args, depth in ((["-r"], 8), (["--recursive=3"], 3)):
            with self.subTest(args=args):
                result, events = unpack_json(*args, archive)
                self.assertEqual(result.returncode, 0)
                self.assertEqual([e["depth"] for e in events if e["event"] == "open"], list(range(depth + 1)))
                calls = gets(events)
                self.assertEqual([c.get("nested") for c in calls], ["walk"] * depth + ["depth_limit"])
                self.assertEqual(calls[-1]["path"].count("/"), depth)
        # Without recursion it is one entry like any other.
        result, events = unpack_json(archive)
        self.assertNotIn("nested", gets(events)[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
