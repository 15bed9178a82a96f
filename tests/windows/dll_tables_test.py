#!/usr/bin/env python3
"""Reads KESTREL_DLL.dll's export and import tables with the cross
toolchain's objdump (objdump DLL) and checks them: the module name, exactly
the twenty exports under their plain names at ordinals 1 to 20 in
alphabetical order, nothing else exported, and imports from Windows system
DLLs only (the C and C++ runtimes are linked in)."""
import re
import subprocess
import sys

FAMILIES = ["ARJ", "CABMSCF", "RAR", "TAR", "ZIP"]
VERBS = ["OpenArchive", "GetFirstFile", "GetNextFile", "CloseArchive"]
EXPECTED = {name: ordinal + 1
            for ordinal, name in enumerate(sorted(f"{f}_{v}" for f in FAMILIES for v in VERBS))}
# DLLs that every Windows installation has in its system folder.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll", "shell32.dll", "ole32.dll",
               "oleaut32.dll", "powrprof.dll", "ntdll.dll", "gdi32.dll", "shlwapi.dll", "ws2_32.dll"}


def tables(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, stdout=subprocess.PIPE).stdout.decode()
    module = re.search(r"^Name\s+[0-9a-fA-F]+\s+(\S+)$", text, re.M)
    base = re.search(r"^Ordinal Base\s+(\d+)$", text, re.M)
    names = text.split("[Ordinal/Name Pointer] Table", 1)
    exports = {}
    if len(names) == 2:
        for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)$", names[1].split("\n\n", 1)[0], re.M):
            exports[name] = int(index) + int(base.group(1))
    counted = re.search(r"Export Address Table\s+([0-9a-fA-F]+)", text)
    imports = re.findall(r"^\s*DLL Name: (\S+)$", text, re.M)
    return (module.group(1) if module else None, int(counted.group(1), 16) if counted else None, exports,
            imports)


def main():
    objdump, dll = sys.argv[1], sys.argv[2]
    module, address_count, exports, imports = tables(objdump, dll)
    failures = []
    if module != "KESTREL_DLL.dll":
        failures.append(f"module name {module!r}, not 'KESTREL_DLL.dll'")
    if exports != EXPECTED:
        for name in sorted(set(exports) | set(EXPECTED)):
            if exports.get(name) != EXPECTED.get(name):
                failures.append(f"export {name}: ordinal {exports.get(name)}, expected {EXPECTED.get(name)}")
    if address_count != len(EXPECTED):
        failures.append(f"{address_count} entries in the export address table, expected {len(EXPECTED)}")
    foreign = sorted(name for name in imports if name.lower() not in SYSTEM_DLLS)
    if foreign:
        failures.append("imports from outside the Windows system DLLs: " + ", ".join(foreign))
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(exports)} exports at their ordinals; imports: {', '.join(sorted(imports))}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
