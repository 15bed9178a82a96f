#!/usr/bin/env python3
"""Installs the build into a fresh prefix and builds and runs a small C host
against it, once through find_package(kestrel) and once through pkg-config."""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def run(*command, env=None, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd)
    if result.returncode != 0:
        raise AssertionError(f"{shlex.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


class InstalledLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        run(ARGS.cmake, "--install", ARGS.build_dir, "--prefix", cls.prefix)
        cls.libdir = os.path.join(cls.prefix, ARGS.libdir)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_consumer(self, program):
        with tempfile.TemporaryDirectory() as temp:
            env = dict(os.environ, LD_LIBRARY_PATH=self.libdir)
            output = run(program, ARGS.sample, temp, env=env)
        self.assertEqual(output, f"Kestrel {ARGS.version}: 3 extracted\n")

    def test_installed_tree(self):
        major = ARGS.version.split(".")[0]
        for path in ("include/kestrel.h", "bin/kestrel-unpack", "share/man/man1/kestrel-unpack.1",
                     f"{ARGS.libdir}/libkestrel.so", f"{ARGS.libdir}/libkestrel.so.{ARGS.version}",
                     f"{ARGS.libdir}/pkgconfig/kestrel.pc", f"{ARGS.libdir}/cmake/kestrel/kestrelConfig.cmake"):
            self.assertTrue(os.path.exists(os.path.join(self.prefix, path)), path)
        dynamic = run("readelf", "-d", os.path.join(self.libdir, "libkestrel.so"))
        self.assertIn(f"Library soname: [libkestrel.so.{major}]", dynamic)
        # The installed tool finds the installed library by itself.
        version = run(os.path.join(self.prefix, "bin", "kestrel-unpack"), "--version")
        self.assertIn(f"(Kestrel) {ARGS.version}", version)

    def test_find_package(self):
        build = os.path.join(self.scratch.name, "find-package")
        run(ARGS.cmake, "-S", ARGS.consumer, "-B", build, "-G", ARGS.generator, f"-DCMAKE_PREFIX_PATH={self.prefix}",
            f"-DCMAKE_C_COMPILER={ARGS.c_compiler}", f"-DCMAKE_C_FLAGS={ARGS.c_flags}")
        run(ARGS.cmake, "--build", build)
        self.run_consumer(os.path.join(build, "consumer"))

    def test_pkg_config(self):
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(self.libdir, "pkgconfig"))
        self.assertEqual(run("pkg-config", "--modversion", "kestrel", env=env).strip(), ARGS.version)
        flags = shlex.split(run("pkg-config", "--cflags", "--libs", "kestrel", env=env))
        program = os.path.join(self.scratch.name, "pkg-config-consumer")
        run(ARGS.c_compiler, *shlex.split(ARGS.c_flags), os.path.join(ARGS.consumer, "consumer.c"), "-o", program,
            *flags)
        self.run_consumer(program)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("cmake", "generator", "build-dir", "c-compiler", "c-flags", "libdir", "version", "consumer",
                 "sample"):
        parser.add_argument("--" + name, required=True)
    ARGS = parser.parse_args()
    unittest.main(argv=sys.argv[:1])
