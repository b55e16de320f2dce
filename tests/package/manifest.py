#!/usr/bin/env python3
"""Every program in a release zip carries the application manifest the system reads at its start
(resource 1 of type RT_MANIFEST), with each entry a user's Windows 10 or 11 needs of it.

    manifest.py ZIP

Reads the manifest out of each exe's resource section as the loader finds it, parses it as XML
and checks each entry by its namespace; prints, per program, the entries found. Exit code 1 on
any program without a manifest or with an entry missing or wrong."""
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

RT_MANIFEST = 24
PROCESS_MANIFEST_ID = 1
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
WS2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
WS2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def manifest_of(image):
    """The bytes of resource RT_MANIFEST/1 (any language), or None."""
    if image[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return None
    sections = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    if rsrc_rva == 0:
        return None
    table = optional + optional_size

    def offset_of(rva):
        for i in range(sections):
            at = table + 40 * i
            size, address, _, raw = struct.unpack_from("<IIII", image, at + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError("RVA 0x%x in no section" % rva)

    base = offset_of(rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            yield key, target

    for key, target in entries(0):
        if key != RT_MANIFEST or not target & 0x80000000:
            continue
        for name, sub in entries(target & 0x7FFFFFFF):
            if name != PROCESS_MANIFEST_ID or not sub & 0x80000000:
                continue
            for _, leaf in entries(sub & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", image, base + leaf)
                at = offset_of(data_rva)
                return image[at:at + size]
    return None


def check(name, text):
    """Returns the problems of one manifest and prints what it holds."""
    problems = []
    try:
        root = ET.fromstring(text)
    except ET.ParseError as e:
        return ["not well-formed XML: %s" % e]

    def expect(what, got, wanted):
        print("  %s: %s" % (what, got))
        if got != wanted:
            problems.append("%s: got %r, expected %r" % (what, got, wanted))

    expect("root", root.tag, "{%s}assembly" % ASM_V1)
    level = root.find(".//{%s}requestedExecutionLevel" % ASM_V3)
    expect("requestedExecutionLevel", None if level is None else level.get("level"), "asInvoker")
    expect("uiAccess", None if level is None else level.get("uiAccess"), "false")
    systems = [e.get("Id") for e in root.findall("{%s}compatibility/{%s}application/{%s}supportedOS"
                                                  % (COMPAT, COMPAT, COMPAT))]
    expect("supportedOS", sorted(SUPPORTED_OS.get(s, s) for s in systems), sorted(SUPPORTED_OS.values()))
    settings = root.find("{%s}application/{%s}windowsSettings" % (ASM_V3, ASM_V3))

    def setting(namespace, tag):
        e = None if settings is None else settings.find("{%s}%s" % (namespace, tag))
        return None if e is None else (e.text or "").strip()

    # An ordered list, its entries apart by commas: the first a system knows is taken (Windows 10
    # 1607 knows PerMonitor but not PerMonitorV2); dpiAware is for the systems before 1607.
    awareness = setting(WS2016, "dpiAwareness")
    expect("dpiAwareness", None if awareness is None else [a.strip() for a in awareness.split(",")],
           ["PerMonitorV2", "PerMonitor"])
    expect("dpiAware", setting(WS2005, "dpiAware"), "true/pm")
    expect("activeCodePage", setting(WS2019, "activeCodePage"), "UTF-8")
    expect("longPathAware", setting(WS2016, "longPathAware"), "true")
    controls = None
    for identity in root.findall("{%s}dependency/{%s}dependentAssembly/{%s}assemblyIdentity" % (ASM_V1, ASM_V1, ASM_V1)):
        if identity.get("name") == "Microsoft.Windows.Common-Controls":
            controls = (identity.get("version"), identity.get("publicKeyToken"), identity.get("processorArchitecture"))
    expect("Common Controls", controls, ("6.0.0.0", "6595b64144ccf1df", "*"))
    identity = root.find("{%s}assemblyIdentity" % ASM_V1)
    expect("identity name", None if identity is None else identity.get("name"), "Quillmere." + name[:-4])
    return problems


def main():
    failures = 0
    with zipfile.ZipFile(sys.argv[1]) as z:
        exes = sorted(n for n in z.namelist() if n.lower().endswith(".exe"))
        if not exes:
            print("FAIL: no program in %s" % sys.argv[1], file=sys.stderr)
            return 1
        for name in exes:
            print(name)
            text = manifest_of(z.read(name))
            problems = ["no manifest resource (type 24, id 1)"] if text is None else check(name, text)
            for p in problems:
                print("FAIL: %s: %s" % (name, p), file=sys.stderr)
            failures += len(problems)
    if failures:
        return 1
    print("every program carries the manifest")
    return 0


if __name__ == "__main__":
    sys.exit(main())
