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
import re
import subprocess
import sys
import tempfile

SKIPPED = 77
FAMILIES = ("arj", "cab", "rar", "tar", "zip")
# Archives per run of a recorder: the Windows command line holds 32767
# characters. Both systems walk the same runs, so that the temporary-name
# counters agree.
ARCHIVES_PER_RUN = 100
# The size limit of both walks: above the largest entry the fixtures hold
# (241 MB), below the gigabytes a sparse entry may declare, which would
# otherwise be written out as zeros, hashed and removed on each system.
SIZE_LIMIT = 1 << 30
# A run that takes longer has hung; the failure names its archives.
SECONDS_PER_RUN = 600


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
        try:
            result = subprocess.run(command + ["--limit", str(SIZE_LIMIT), temp] +
                                    ["%s:%s" % pair for pair in archives],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False,
                                    timeout=SECONDS_PER_RUN)
        except subprocess.TimeoutExpired:
            raise SystemExit("%s took over %d s on the archives from %s to %s"
                             % (command[-1], SECONDS_PER_RUN, archives[0][1], archives[-1][1]))
        if result.returncode == SKIPPED:
            return None
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace"))
            raise SystemExit("%s exited with %d" % (command[-1], result.returncode))
        left = os.listdir(temp)
        if left:
            raise SystemExit("%s left temporary files behind: %s" % (command[-1], left))
    return result.stdout.split(b"\n")


GET_LINE = re.compile(rb'^(first|next) (-?\d+) name="([^"]*)" temp="([^"]*)" sha256=(\S+)$')
ESCAPED_OR_BYTE = re.compile(rb"\\x[0-9a-f]{2}|.", re.S)
BACKSLASH = b"\\x5c"


def get_fields(line):
    """(call, code, name, temp, sha256) of a get call's line, or None."""
    match = GET_LINE.match(line)
    return match.groups() if match else None


def characters(name):
    """A recorded name's bytes, each escape one item."""
    return ESCAPED_OR_BYTE.findall(name)


def unrepresentable_matches(linux, windows):
    """Linux's name, where each '?' (a character the ANSI code page lacks)
    may stand on Windows for a look-alike the system chose (one byte) or
    for '??' (a character beyond the first Unicode plane, two UTF-16
    units); every other byte the same."""
    pending = [(0, 0)]
    seen = set()
    while pending:
        at_linux, at_windows = pending.pop()
        if (at_linux, at_windows) in seen:
            continue
        seen.add((at_linux, at_windows))
        if at_linux == len(linux):
            if at_windows == len(windows):
                return True
            continue
        if at_windows == len(windows):
            continue
        if linux[at_linux] == b"?":
            pending.append((at_linux + 1, at_windows + 1))
            if windows[at_windows:at_windows + 2] == [b"?", b"?"]:
                pending.append((at_linux + 1, at_windows + 2))
        elif linux[at_linux] == windows[at_windows]:
            pending.append((at_linux + 1, at_windows + 1))
    return False


def unrepresentable_characters(linux, windows, _contents):
    if linux[:2] != windows[:2] or linux[3:] != windows[3:]:
        return False
    return unrepresentable_matches(characters(linux[2]), characters(windows[2]))


def drive_made_folder(linux, windows, _contents):
    """The Windows RAR library turns a stored "C:" into a folder "C_"; Linux
    drops the drive."""
    name = windows[2]
    return (linux[:2] == windows[:2] and linux[3:] == windows[3:] and len(name) > 2 and name[:1].isalpha() and
            name[1:2] == b"_" and name[2:2 + len(BACKSLASH)] == BACKSLASH and name[2 + len(BACKSLASH):] == linux[2])


def link_target_separators(linux, windows, contents):
    """A RAR 5.0 link's file holds its target with '\\' between the parts on
    Windows, with '/' on Linux."""
    if linux[:4] != windows[:4]:
        return False
    on_linux, on_windows = contents()
    return on_linux is not None and on_linux != on_windows and on_linux.replace(b"/", b"\\") == on_windows


# Platform differences the README lists, each a test of one pair of get
# lines (Linux, Windows) that differ; contents() gives the two temporary
# files' bytes, walked again for the purpose.
PLATFORM_DIFFERENCES = [unrepresentable_characters, drive_made_folder, link_target_separators]


def kept_contents(linux_command, windows_command, archive, line_in_archive):
    """The temporary files of the get call at line_in_archive of a walk of
    archive alone, on each system."""
    files = []
    for command in (linux_command, windows_command):
        with tempfile.TemporaryDirectory() as temp:
            result = subprocess.run(command + ["--limit", str(SIZE_LIMIT), "--keep", temp, "%s:%s" % archive],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False,
                                    timeout=SECONDS_PER_RUN)
            lines = result.stdout.split(b"\n")
            fields = get_fields(lines[line_in_archive]) if line_in_archive < len(lines) else None
            path = os.path.join(temp, fields[3].decode()) if fields else ""
            if not fields or not os.path.isfile(path):
                return None, None
            with open(path, "rb") as kept:
                files.append(kept.read())
    return files[0], files[1]


def archive_pair(line):
    """(family, path) of an "archive FAMILY PATH" line."""
    _, family, path = line.decode().split(" ", 2)
    return family, path


def documented(linux, windows, contents):
    linux_fields, windows_fields = get_fields(linux), get_fields(windows)
    if linux_fields is None or windows_fields is None:
        return False
    return any(difference(linux_fields, windows_fields, contents) for difference in PLATFORM_DIFFERENCES)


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
            start = max(i for i in range(min(number, len(linux_lines) - 1) + 1)
                        if linux_lines[i].startswith(b"archive "))
            pair = archive_pair(linux_lines[start])
            contents = lambda: kept_contents(linux, args.windows_record, pair, number - start)
            if documented(on_linux, on_windows, contents):
                accepted += 1
                continue
            differences += 1
            archive = linux_lines[start]
            print("%s\n  linux:   %s\n  windows: %s" % (archive.decode(errors="replace"),
                                                      on_linux.decode(errors="replace"),
                                                      on_windows.decode(errors="replace")))
    print("%d archives, %d get calls compared: %d differences, %d documented platform differences"
          % (len(archives), calls, differences, accepted))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
