#!/usr/bin/env python3
"""The same answers on both systems: walks every archive the tests make
(and every archive of ../shared/fixtures, when there) through the Linux
library and through the Windows DLL under Wine, each with its family, and
compares the two records of kestrel-walk-record call by call: result code,
entry-name bytes, temporary-file name and the SHA-256 of the temporary file.

The Linux side comes from the default preset's build tree (configured with
the default preset when it is not there yet); only its library and its
kestrel-walk-record are built. Both programs get the same paths: Wine takes
a path from the root of the file system as one on its drive of that root.

A difference is a failure unless it is one of the platform differences the
README lists (see PLATFORM_DIFFERENCES). Exits 77 when Wine cannot start.

compare_walks.py --cmake CMAKE --source DIR --linux-build DIR
                 --windows-record EMULATOR... RECORD.exe -- FIXTURES [SHARED]"""
import argparse
import os
import subprocess
import sys
import tempfile

SKIPPED = 77
FAMILIES = ("arj", "cab", "rar", "tar", "zip")
# Archives per run of a recorder: the Windows command line holds 32767
# characters. Both systems walk the same runs, so that the temporary-name
# counters agree.
ARCHIVES_PER_RUN = 100


def ensure_linux_recorder(cmake, source, build):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run([cmake, "-S", source, "-B", build, "--preset", "default"], cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run([cmake, "--build", build, "--target", "kestrel-walk-record"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "kestrel-walk-record")


def archives_below(root, family):
    folder = os.path.join(root, family)
    found = []
    for directory, _, names in os.walk(folder):
        found += [os.path.join(directory, n) for n in names if not n.endswith(".md")]
    return [(family, path) for path in sorted(found)]


def runs(archives):
    for start in range(0, len(archives), ARCHIVES_PER_RUN):
        yield archives[start:start + ARCHIVES_PER_RUN]


def record(command, archives):
    """The record's lines; None when Wine cannot start."""
    with tempfile.TemporaryDirectory() as temp:
        result = subprocess.run(command + [temp] + ["%s:%s" % pair for pair in archives],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        if result.returncode == SKIPPED:
            return None
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace"))
            raise SystemExit("%s exited with %d" % (command[-1], result.returncode))
        left = os.listdir(temp)
        if left:
            raise SystemExit("%s left temporary files behind: %s" % (command[-1], left))
    return result.stdout.split(b"\n")


# Platform differences the README lists, each a test of one pair of record
# lines (Linux, Windows) that differ; True when the difference is that one.
PLATFORM_DIFFERENCES = []


def documented(linux, windows):
    return any(difference(linux, windows) for difference in PLATFORM_DIFFERENCES)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-record", nargs="+", required=True)
    parser.add_argument("roots", nargs="+")
    args = parser.parse_args()

    linux = [ensure_linux_recorder(args.cmake, args.source, args.linux_build)]
    archives = []
    for root in args.roots:
        for family in FAMILIES:
            archives += archives_below(root, family)

    calls = differences = accepted = 0
    for batch in runs(archives):
        linux_lines = record(linux, batch)
        windows_lines = record(args.windows_record, batch)
        if windows_lines is None:
            print("skipped: Wine cannot start here")
            return SKIPPED
        for number in range(max(len(linux_lines), len(windows_lines))):
            on_linux = linux_lines[number] if number < len(linux_lines) else b"(no line)"
            on_windows = windows_lines[number] if number < len(windows_lines) else b"(no line)"
            calls += on_linux.startswith((b"first", b"next"))
            if on_linux == on_windows:
                continue
            if documented(on_linux, on_windows):
                accepted += 1
                continue
            differences += 1
            archive = next((l for l in reversed(linux_lines[:number + 1]) if l.startswith(b"archive ")), b"")
            print("%s\n  linux:   %s\n  windows: %s" % (archive.decode(errors="replace"),
                                                      on_linux.decode(errors="replace"),
                                                      on_windows.decode(errors="replace")))
    print("%d archives, %d get calls compared: %d differences, %d documented platform differences"
          % (len(archives), calls, differences, accepted))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
