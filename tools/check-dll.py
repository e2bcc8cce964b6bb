#!/usr/bin/env python3
"""Static check of a built quorvel.dll: machine type, exports (names, ordinals,
module name), version and manifest resources, and imports of system DLLs only.

check-dll.py x86|x64 PATH"""
import struct
import sys

EXPORTS = ["ListSearchTextW", "ListSearchText", "ListSetDefaultParams", "ListGetDetectString",
           "ListCloseWindow", "ListLoadW", "ListLoad"]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll", "advapi32.dll",
               "ole32.dll", "oleaut32.dll", "msvcrt.dll", "shlwapi.dll", "uxtheme.dll", "comdlg32.dll",
               "imm32.dll", "version.dll", "ntdll.dll"}


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, nsect, _, _, _, optsize, self.characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + (96 if magic == 0x10B else 112)
        self.dirs = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        sect = opt + optsize
        for i in range(nsect):
            vsize, va, rawsize, raw = struct.unpack_from("<IIII", data, sect + 40 * i + 8)
            self.sections.append((va, max(vsize, rawsize), raw))

    def off(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("rva %x outside the sections" % rva)

    def cstr(self, rva):
        o = self.off(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("latin-1")

    def u16(self, o):
        return struct.unpack_from("<H", self.data, o)[0]

    def u32(self, o):
        return struct.unpack_from("<I", self.data, o)[0]


def exports(pe):
    rva, _ = pe.dirs[0]
    o = pe.off(rva)
    name_rva, base, nfuncs, nnames, funcs, names, ords = struct.unpack_from("<IIIIIII", pe.data, o + 12)
    result = {}
    for i in range(nnames):
        name = pe.cstr(pe.u32(pe.off(names) + 4 * i))
        result[name] = base + pe.u16(pe.off(ords) + 2 * i)
    return pe.cstr(name_rva), base, nfuncs, result


def imports(pe):
    rva, _ = pe.dirs[1]
    o = pe.off(rva)
    dlls = []
    while True:
        name = pe.u32(o + 12)
        if name == 0:
            break
        dlls.append(pe.cstr(name))
        o += 20
    return dlls


def resources(pe):
    """(type id, name id) pairs of the resource tree's first two levels."""
    rva, _ = pe.dirs[2]
    if not rva:
        return set()
    root = pe.off(rva)

    def entries(o):
        named, ids = struct.unpack_from("<HH", pe.data, o + 12)
        for i in range(named + ids):
            ident, target = struct.unpack_from("<II", pe.data, o + 16 + 8 * i)
            yield ident, target

    found = set()
    for tid, t in entries(root):
        if t & 0x80000000:
            for nid, _ in entries(root + (t & 0x7FFFFFFF)):
                found.add((tid, nid))
    return found


def main():
    arch, path = sys.argv[1], sys.argv[2]
    pe = Pe(open(path, "rb").read())
    errors = []
    want_machine = {"x86": 0x14C, "x64": 0x8664}[arch]
    if pe.machine != want_machine:
        errors.append("machine type %#x, expected %#x" % (pe.machine, want_machine))
    if not pe.characteristics & 0x2000:
        errors.append("not a DLL")
    module, base, nfuncs, names = exports(pe)
    if module != "QUORVEL.dll":
        errors.append("module name %r, expected 'QUORVEL.dll'" % module)
    if base != 1:
        errors.append("ordinal base %d, expected 1" % base)
    expected = {name: i + 1 for i, name in enumerate(EXPORTS)}
    if names != expected:
        errors.append("exports %r, expected %r" % (names, expected))
    if nfuncs != len(EXPORTS):
        errors.append("%d exported functions, expected %d" % (nfuncs, len(EXPORTS)))
    for name in names:
        if "@" in name or name.startswith("_") or name.startswith("?"):
            errors.append("decorated export name %s" % name)
    res = resources(pe)
    for pair, what in (((16, 1), "version resource"), ((24, 1), "manifest resource id 1")):
        if pair not in res:
            errors.append("%s missing" % what)
    for dll in imports(pe):
        if dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith("api-ms-win-"):
            errors.append("imports non-system DLL %s" % dll)
    # Linked in statically, the POSIX-thread run time leaves handles in the
    # host at every unload; the plug-in is built with the win32 thread model.
    if b"pthread_" in pe.data:
        errors.append("carries the POSIX-thread run time (winpthreads)")
    if errors:
        for e in errors:
            print("check-dll %s: %s" % (path, e))
        sys.exit(1)
    print("check-dll %s: ok (%s, %d exports, imports %s)" % (path, arch, len(names), ", ".join(imports(pe))))


if __name__ == "__main__":
    main()
