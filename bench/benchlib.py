"""Shared pieces of the benchmarks: the deterministic corpus, and one
interleaved run that times kestrel-unpack against the standard tools."""
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

TEXT_FILES = 40
TEXT_SIZE = 1 << 20
BINARY_FILES = 10
BINARY_SIZE = 2 << 20
# Below this, processor times (counted in hundredths of a second) do not
# compare.
MEASURABLE_CPU_SECONDS = 0.1


@dataclass
class Case:
    """One archive, extracted by kestrel-unpack and by each peer command.
    Commands are argument lists; "{out}" stands for a fresh, empty output
    directory made for every run (it is also the working directory)."""
    name: str
    archive: str
    family: str
    peers: dict = field(default_factory=dict)


@dataclass
class Context:
    repo: str
    corpus: str          # directory holding the corpus files
    work: str            # scratch directory kept between runs (archives)
    kestrel_unpack: str  # the built host tool
    repetitions: int = 5


def word_list(rng, count=4000):
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1]
    return ["".join(rng.choices(letters, weights, k=rng.randint(2, 11))) for _ in range(count)]


def semi_compressible(rng, size):
    """Random blocks interleaved with repeats of earlier ones: compresses to
    roughly half, like executables and media containers."""
    out = bytearray()
    while len(out) < size:
        if out and rng.random() < 0.5:
            start = rng.randrange(len(out))
            length = rng.randint(64, 4096)
            out += out[start:start + length]
        else:
            out += rng.randbytes(rng.randint(64, 2048))
    return bytes(out[:size])


def make_corpus(directory):
    """About 60 MB: 40 text files of 1 MB and 10 binaries of 2 MB, the same
    bytes on every machine."""
    marker = os.path.join(directory, ".complete")
    if os.path.exists(marker):
        return directory
    os.makedirs(directory, exist_ok=True)
    rng = random.Random(20261216)
    words = word_list(rng)
    for i in range(TEXT_FILES):
        lines, size = [], 0
        while size < TEXT_SIZE:
            line = " ".join(rng.choices(words, k=rng.randint(6, 14))) + "\n"
            lines.append(line)
            size += len(line)
        with open(os.path.join(directory, f"text{i:02d}.txt"), "w") as f:
            f.write("".join(lines)[:TEXT_SIZE])
    for i in range(BINARY_FILES):
        with open(os.path.join(directory, f"binary{i:02d}.bin"), "wb") as f:
            f.write(semi_compressible(rng, BINARY_SIZE))
    open(marker, "w").close()
    return directory


def build_program(ctx, sources, libraries=(), definitions=()):
    """Compiles a helper program of the benchmarks from sources (paths from
    the repository's root, the first naming the program) into the family's
    work directory, against the default build's libkestrel when libraries
    name it; returns its path."""
    program = os.path.join(ctx.work, os.path.splitext(os.path.basename(sources[0]))[0])
    build_dir = os.path.join(ctx.repo, "build")
    command = ["c++", "-O2", "-std=c++17", "-I", ctx.repo, *[f"-D{d}" for d in definitions],
               *[os.path.join(ctx.repo, source) for source in sources], "-o", program]
    if libraries:
        command += ["-L", build_dir, f"-Wl,-rpath,{build_dir}", *[f"-l{name}" for name in libraries]]
    subprocess.run(command, check=True)
    return program


def shared_fixture(ctx, name):
    """An archive of the shared fixtures beside the repository, or None
    when that folder is absent."""
    path = os.path.join(os.path.dirname(ctx.repo), "shared", "fixtures", name)
    return path if os.path.exists(path) else None


def load_average():
    """The machine's load over the last 1, 5 and 15 minutes: the figures are
    only as good as the machine was quiet."""
    one, five, fifteen = os.getloadavg()
    return f"{one:.2f} {five:.2f} {fifteen:.2f} on {os.cpu_count()} cores"


def corpus_files(corpus):
    return sorted(name for name in os.listdir(corpus) if not name.startswith("."))


def _timed_run(command, out_dir):
    """Wall time in seconds, peak resident memory in KiB and processor time
    (user and system, children included) in seconds of one run."""
    argv = [part.replace("{out}", out_dir) for part in command]
    with tempfile.NamedTemporaryFile("r") as stats:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", stats.name, *argv], cwd=out_dir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        fields = (stats.read().strip().splitlines() or ["0 0 0"])[-1].split()
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace')[-500:]}")
    peak, user, system = int(fields[0]), float(fields[1]), float(fields[2])
    return elapsed, peak, user + system


def run_case(case, ctx, repetitions, scratch):
    """Runs every command of the case once per repetition, in turn, each into
    a fresh directory; prints medians and ratios of the wall time, and of the
    processor time, which a busy machine disturbs less (a pipeline's
    processes run side by side, though: their wall time can be shorter)."""
    commands = {"kestrel": [ctx.kestrel_unpack, "--family", case.family, "--keep", "--temp", "{out}",
                            case.archive]}
    commands.update(case.peers)
    times = {label: [] for label in commands}
    cpu_times = {label: [] for label in commands}
    peaks = {label: 0 for label in commands}
    failed = {}  # a peer that cannot extract this archive drops out
    for _ in range(repetitions):
        for label, command in commands.items():
            if label in failed:
                continue
            out_dir = tempfile.mkdtemp(dir=scratch)
            try:
                elapsed, peak, cpu = _timed_run(command, out_dir)
            except RuntimeError as error:
                if label == "kestrel":
                    raise
                failed[label] = str(error).strip().splitlines()[-1][:120]
                continue
            finally:
                shutil.rmtree(out_dir)
            times[label].append(elapsed)
            cpu_times[label].append(cpu)
            peaks[label] = max(peaks[label], peak)
    medians = {label: statistics.median(values) for label, values in times.items() if label not in failed}
    cpu = {label: statistics.median(values) for label, values in cpu_times.items() if label not in failed}
    size_mb = os.path.getsize(case.archive) / 1e6
    print(f"\n{case.name}  ({size_mb:.1f} MB archive, {repetitions} interleaved repetitions, "
          f"load {load_average()})")
    def cpu_ratio(label):
        # The processor times come in hundredths of a second.
        if min(cpu["kestrel"], cpu[label]) < MEASURABLE_CPU_SECONDS:
            return "too short"
        return f"{cpu['kestrel'] / cpu[label]:.2f}"

    for label, median in medians.items():
        ratio = "" if label == "kestrel" else (f"   kestrel/{label} = {medians['kestrel'] / median:.2f}"
                                               f" (cpu {cpu_ratio(label)})")
        print(f"  {label:<10} median {median:7.3f} s   cpu {cpu[label]:7.3f} s   peak {peaks[label] / 1024:6.1f} MiB"
              f"{ratio}")
    for label, reason in failed.items():
        print(f"  {label:<10} failed: {reason}")
    peers = [label for label in case.peers if label in medians]
    if peers:
        fastest = min(peers, key=lambda label: medians[label])
        fastest_cpu = min(peers, key=lambda label: cpu[label])
        print(f"  ratio against the fastest peer: {medians['kestrel'] / medians[fastest]:.2f} ({fastest}); "
              f"in processor time {cpu_ratio(fastest_cpu)} ({fastest_cpu})")
    return medians, peaks


def peak_memory(command, scratch):
    """Peak resident memory in MiB of one run of command."""
    out_dir = tempfile.mkdtemp(dir=scratch)
    try:
        _, peak, _ = _timed_run(command, out_dir)
    finally:
        shutil.rmtree(out_dir)
    return peak / 1024
