"""Readers for the Windows files the Windows packaging makes, written from Microsoft's published
formats so that the tests need no Windows tool: a PE executable's header, imported DLLs and
resources, the version resource, icon groups and the bitmaps inside icons, and shell links (.lnk).
They read what the tests look at and raise ValueError on anything malformed; they write nothing.
"""

import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

MACHINE_AMD64 = 0x8664
SUBSYSTEM_WINDOWS_GUI = 2


class PeFile:
    """A PE executable: its machine, subsystem, imported DLLs and resources."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data,
                                                                                pe + 4)
        optional = pe + 24
        (self.magic,) = struct.unpack_from("<H", data, optional)
        (self.subsystem,) = struct.unpack_from("<H", data, optional + 68)
        # PE32+ (0x20B) has 8-byte image base and stack fields, so the directories start later.
        directories = optional + (112 if self.magic == 0x20B else 96)
        (count,) = struct.unpack_from("<I", data, directories - 4)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(count)]
        self.sections = []
        for i in range(sections):
            name, virtual_size, address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, optional + optional_size + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii"), address,
                                  max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for _, address, size, raw_offset in self.sections:
            if address <= rva < address + size:
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def imports(self):
        """The DLLs the executable loads at start, and those it loads on first use (delay
        imports), by the names it gives them."""
        names = []
        rva, _ = self.directory(1)
        while rva:
            name = struct.unpack_from("<5I", self.data, self.offset(rva))[3]
            if name == 0:
                break
            names.append(self.c_string(name))
            rva += 20
        rva, _ = self.directory(13)
        while rva:
            name = struct.unpack_from("<8I", self.data, self.offset(rva))[1]
            if name == 0:
                break
            names.append(self.c_string(name))
            rva += 32
        return names

    def resources(self):
        """Every resource as {(type, name, language): bytes}; types and names are numbers, or
        strings where the resource is named."""
        rva, _ = self.directory(2)
        if not rva:
            return {}
        base = self.offset(rva)
        found = {}

        def label(value):
            if not value & 0x80000000:
                return value
            at = base + (value & 0x7FFFFFFF)
            (length,) = struct.unpack_from("<H", self.data, at)
            return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")

        def walk(table, path):
            named, numbered = struct.unpack_from("<HH", self.data, base + table + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + (label(key),))
                else:
                    data_rva, size, _, _ = struct.unpack_from("<4I", self.data, base + target)
                    start = self.offset(data_rva)
                    found[path + (label(key),)] = self.data[start:start + size]

        walk(0, ())
        return found


def resources_of_type(resources, kind):
    """{name: bytes} of one resource type, whatever the language."""
    return {name: data for (type_, name, _), data in resources.items() if type_ == kind}


def _align4(offset):
    return (offset + 3) & ~3


def _version_node(data, at):
    """One node of a version resource: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_start = at + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = _align4(key_end + 2)
    if kind == 1:  # text, its length counted in characters with the terminating zero
        value = data[value_start:value_start + 2 * value_length].decode("utf-16-le").rstrip("\0")
        children_start = _align4(value_start + 2 * value_length)
    else:
        value = data[value_start:value_start + value_length]
        children_start = _align4(value_start + value_length)
    children = []
    child = children_start
    while child < end:
        node = _version_node(data, child)
        children.append(node)
        child = _align4(node[3])
    return key, value, children, end


def version_info(data):
    """A version resource as (file version, product version, {string name: value}), the
    versions as four numbers from its fixed part."""
    key, fixed, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"a version resource named {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")

    def four(most, least):
        return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)

    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, entries, _ in tables:
                for name, value, _, _ in entries:
                    strings[name] = value
    return four(file_ms, file_ls), four(product_ms, product_ls), strings


def icon_group(data):
    """An icon group resource as a list of (width, height, bits per pixel, icon id)."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon group")
    entries = []
    for i in range(count):
        width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", data,
                                                                       6 + 14 * i)
        entries.append((width or 256, height or 256, bits, icon_id))
    return entries


def icon_bitmap_pixels(data):
    """The pixels of a 32-bit icon bitmap (not PNG) as (width, height, set of RGBA); raises
    ValueError for another kind of image. Pixels the mask makes transparent count as alpha 0."""
    header_size, width, double_height, planes, bits, compression = struct.unpack_from("<IiiHHI",
                                                                                      data)
    if header_size != 40 or planes != 1 or bits != 32 or compression != 0:
        raise ValueError("not a 32-bit uncompressed icon bitmap")
    height = double_height // 2
    if double_height != 2 * height or width <= 0 or height <= 0:
        raise ValueError("an icon bitmap's height must be twice the picture's")
    mask_stride = (width + 31) // 32 * 4
    pixels_at = 40  # after the header
    mask = pixels_at + 4 * width * height
    if len(data) < mask + mask_stride * height:
        raise ValueError("icon bitmap too short")
    pixels = set()
    for y in range(height):
        for x in range(width):
            at = pixels_at + 4 * (y * width + x)
            b, g, r, a = data[at:at + 4]
            masked = data[mask + y * mask_stride + x // 8] & (0x80 >> x % 8)
            pixels.add((r, g, b, 0 if masked else a))
    return width, height, pixels


# Shell link flags (MS-SHLLINK 2.1.1).
_HAS_ID_LIST, _HAS_LINK_INFO, _HAS_NAME = 0x1, 0x2, 0x4
_HAS_RELATIVE_PATH, _HAS_WORKING_DIR, _HAS_ARGUMENTS = 0x8, 0x10, 0x20
_HAS_ICON_LOCATION, _IS_UNICODE = 0x40, 0x80


def shell_link(data):
    """A .lnk file's target path, description, working folder, arguments, icon file and icon
    index, as a dict; the fields the link does not have are None."""
    (header_size,) = struct.unpack_from("<I", data)
    if header_size != 0x4C:
        raise ValueError("not a shell link")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    (icon_index,) = struct.unpack_from("<i", data, 0x38)
    at = 0x4C
    if flags & _HAS_ID_LIST:
        (size,) = struct.unpack_from("<H", data, at)
        at += 2 + size
    target = None
    if flags & _HAS_LINK_INFO:
        size, info_header, _, _, base_path, _, suffix = struct.unpack_from("<7I", data, at)
        if base_path:
            end = data.index(b"\0", at + base_path)
            # In the system's ANSI code page; the paths looked at here are plain ASCII.
            target = data[at + base_path:end].decode("latin-1")
            end = data.index(b"\0", at + suffix)
            target += data[at + suffix:end].decode("latin-1")
        if info_header >= 0x24:
            (unicode_path,) = struct.unpack_from("<I", data, at + 28)
            if unicode_path:
                start = at + unicode_path
                end = start
                while data[end:end + 2] != b"\0\0":
                    end += 2
                target = data[start:end].decode("utf-16-le")
        at += size
    strings = {}
    for flag, name in ((_HAS_NAME, "description"), (_HAS_RELATIVE_PATH, "relative_path"),
                       (_HAS_WORKING_DIR, "working_dir"), (_HAS_ARGUMENTS, "arguments"),
                       (_HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, at)
            width = 2 if flags & _IS_UNICODE else 1
            raw = data[at + 2:at + 2 + width * count]
            # Wine counts a terminating zero in; Windows does not.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + width * count
    return {"target": target, "description": strings.get("description"),
            "working_dir": strings.get("working_dir"), "arguments": strings.get("arguments"),
            "icon": strings.get("icon"), "icon_index": icon_index}
