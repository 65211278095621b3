#!/usr/bin/env python3
"""Audits what the shipped program imports: only Windows' own DLLs that Windows never looks for
beside the program, only functions that Windows XP SP3 has (the reviewed list), and nothing that
writes files or the registry or starts processes.

usage: import_audit.py OBJDUMP PROGRAM XP_LIST
"""
import re
import subprocess
import sys

# Names, or name prefixes ending in '*', that would let the program write files or the registry or
# start processes. Stream writes (fwrite, fprintf) stay allowed: with nothing that opens a file
# imported, they reach only the standard streams, which the runtime uses for its fatal errors.
FORBIDDEN = [
    "WriteFile*", "CopyFile*", "MoveFile*", "ReplaceFile*", "DeleteFile*", "CreateDirectory*",
    "RemoveDirectory*", "SetFileAttributes*", "SetEndOfFile", "CreateFileW", "CreateFileMapping*",
    "OpenFile", "_lcreat", "_lopen", "_lwrite", "_hwrite", "WritePrivateProfile*",
    "WriteProfile*", "RegSetValue*", "RegSetKeyValue*", "RegCreateKey*", "RegDeleteKey*",
    "RegDeleteValue*", "RegDeleteTree*", "RegCopyTree*", "RegSaveKey*", "RegRestoreKey*",
    "RegReplaceKey*", "RegLoadKey*", "RegUnLoadKey*", "SHSetValue*", "SHDeleteKey*", "CreateProcess*", "WinExec", "ShellExecute*",
    "LoadModule", "fopen", "_wfopen", "freopen", "_wfreopen", "_open", "_wopen", "_creat",
    "_wcreat", "_sopen", "_wsopen", "_fdopen", "system", "_wsystem", "_popen", "_wpopen",
    "_spawn*", "_wspawn*", "_exec*", "_wexec*", "rename", "_wrename", "remove", "_wremove",
    "_unlink", "_wunlink", "_mkdir", "_wmkdir", "_rmdir", "_wrmdir",
]
# CreateFileA opens the drive (\\.\PHYSICALDRIVE0, OPEN_EXISTING) and nothing else: reviewed.

# The program runs elevated from wherever it was downloaded, so no DLL it imports may be looked
# for beside it. Windows loads its KnownDLLs from the system directory alone: kernel32, user32
# and gdi32 are on the list from Windows XP on, msvcrt from Windows 7 on and, before that, among
# the known DLLs as a dependency of the listed ones.
KNOWN_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL"}
# A DLL that the program's manifest binds to a side-by-side assembly comes from that assembly, in
# the system's WinSxS store; without the binding, COMCTL32.DLL would be looked for beside the
# program first.
SIDE_BY_SIDE = {"COMCTL32.DLL": ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df")}


def imports(objdump, program):
    listing = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    dll = None
    found = []
    for line in listing.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).upper()
            continue
        entry = re.match(r"\t[0-9a-f]+\t +\d+ +(\S+)", line)
        if entry and dll:
            found.append((dll, entry.group(1)))
    return found


def bound_assemblies(program):
    """(name, version, publicKeyToken) of each assembly that the program's embedded manifest
    depends on. The manifest resource is stored in the file as the text it is."""
    data = open(program, "rb").read()
    start = data.find(b"<assembly ")
    end = data.find(b"</assembly>", start)
    if start < 0 or end < 0:
        return set()
    manifest = data[start:end].decode("utf-8", "replace")
    bound = set()
    for identity in re.findall(r"<dependentAssembly>\s*<assemblyIdentity([^>]*)>", manifest):
        attributes = dict(re.findall(r'(\w+)="([^"]*)"', identity))
        bound.add((attributes.get("name"), attributes.get("version"), attributes.get("publicKeyToken")))
    return bound


def forbidden(name):
    for rule in FORBIDDEN:
        if rule.endswith("*") and name.startswith(rule[:-1]) or name == rule:
            return True
    return False


def main():
    objdump, program, xp_list = sys.argv[1:4]
    allowed = set()
    with open(xp_list) as listed:
        for line in listed:
            line = line.strip()
            if line and not line.startswith("#"):
                dll, name = line.split()
                allowed.add((dll.upper(), name))
    found = imports(objdump, program)
    dlls = sorted({dll for dll, _ in found})
    print(f"{program}: {len(found)} imports from {', '.join(dlls)}")
    if not found:
        print("FAULT: no imports found: the listing was not understood")
        return 1
    bound = bound_assemblies(program)
    misplaced = 0
    for dll in dlls:
        if dll in KNOWN_DLLS:
            continue
        if dll in SIDE_BY_SIDE and SIDE_BY_SIDE[dll] in bound:
            print(f"{dll}: bound by the manifest to {' '.join(SIDE_BY_SIDE[dll])}")
            continue
        print(f"FAULT: {dll} is neither one of Windows' KnownDLLs nor bound by the manifest, so "
              "Windows would look for it beside the program first")
        misplaced += 1
    failed = 0
    for dll, name in found:
        faults = []
        # Where each DLL may come from was judged above; each function must be a reviewed one.
        if (dll, name) not in allowed:
            faults.append("is not on the reviewed list of Windows XP SP3 functions")
        if forbidden(name):
            faults.append("could write files or the registry or start a process")
        for fault in faults:
            print(f"FAULT: {dll} {name} {fault}")
        failed += bool(faults)
    print(f"{len(found) - failed} passed, {failed} failed")
    return 1 if failed or misplaced else 0


if __name__ == "__main__":
    sys.exit(main())
