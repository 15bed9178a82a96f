"""Reference extractions: what a standard tool extracts from a fixture,
written by the family's make_fixtures.py beside the fixtures, so that the
test programs (on Linux, or under Wine for the Windows build) only compare
files and never run a tool themselves.

Each archive gets a folder below the family's reference folder, named as
the archive: the files are numbered, and the file "index" gives each
number's key (an entry name, or a path the tool wrote) %-escaped, so that
any bytes survive and no file name depends on them. The test side reads
them with ReferenceFiles() (tests/support/test_support.h)."""
import os
import shlex
import shutil
import subprocess
import tempfile

INDEX = "index"


def escape(key):
    """Printable ASCII but '%' as it is, every other byte as %XX."""
    return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x25 else "%%%02X" % b for b in key)


def write_reference(reference_root, archive, files):
    """files: key (bytes) -> content (bytes)."""
    folder = os.path.join(reference_root, archive)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    lines = []
    for number, key in enumerate(sorted(files)):
        with open(os.path.join(folder, str(number)), "wb") as f:
            f.write(files[key])
        lines.append("%d %s\n" % (number, escape(key)))
    with open(os.path.join(folder, INDEX), "w") as f:
        f.writelines(lines)


def tree_files(folder, links_as_targets=False):
    """The regular files below folder, keyed by their path relative to it
    with "/" between the parts. Links are not followed; with
    links_as_targets, a link's content is its target."""
    files = {}
    root = os.fsencode(folder)
    for directory, subfolders, names in os.walk(root):
        for name in names + [s for s in subfolders if os.path.islink(os.path.join(directory, s))]:
            path = os.path.join(directory, name)
            if os.path.islink(path):
                if links_as_targets:
                    files[os.path.relpath(path, root)] = os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    files[os.path.relpath(path, root)] = f.read()
    return files


def reference_from_tool(reference_root, archive, command, cwd=None, timeout=120):
    """Runs command (a shell command; {d} stands for a fresh folder, into
    which the tool extracts) and keeps every file it wrote there. The tool's
    failure is no failure here: what it wrote is the reference, as it was
    when the tests ran the tool themselves."""
    with tempfile.TemporaryDirectory() as out:
        try:
            subprocess.run(command.replace("{d}", shlex.quote(out)), shell=True, cwd=cwd, timeout=timeout,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        write_reference(reference_root, archive, tree_files(out))
