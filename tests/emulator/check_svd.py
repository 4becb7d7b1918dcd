#!/usr/bin/env python3
"""Checks build/image/s3c44b0x.svd with a reader that is not its generator (Python's
xml.etree): the CMSIS-SVD elements each level requires, in the order the format's schema fixes,
names that are identifiers, every register inside its peripheral's address block and every
field inside its register, nothing overlapping, and every register of the firmware's own
s3c44b0x.h where the header has it.

    check_svd.py S3C44B0X.svd S3C44B0X.H
"""
import re
import sys
import xml.etree.ElementTree as ET

# The element order of each level, as the CMSIS-SVD 1.3 schema sequences them, and the ones it
# requires.
ORDER = {
    "device": ["vendor", "vendorID", "name", "series", "version", "description", "licenseText", "cpu",
               "headerSystemFilename", "headerDefinitionsPrefix", "addressUnitBits", "width", "size", "access",
               "protection", "resetValue", "resetMask", "vendorExtensions", "peripherals"],
    "peripheral": ["name", "version", "description", "alternatePeripheral", "groupName", "prependToName",
                   "appendToName", "headerStructName", "disableCondition", "baseAddress", "size", "access",
                   "protection", "resetValue", "resetMask", "addressBlock", "interrupt", "registers"],
    "addressBlock": ["offset", "size", "usage", "protection"],
    "interrupt": ["name", "description", "value"],
    "register": ["dim", "dimIncrement", "dimIndex", "dimName", "dimArrayIndex", "name", "displayName",
                 "description", "alternateGroup", "alternateRegister", "addressOffset", "size", "access",
                 "protection", "resetValue", "resetMask", "dataType", "modifiedWriteValues", "writeConstraint",
                 "readAction", "fields"],
    "field": ["dim", "dimIncrement", "dimIndex", "dimName", "dimArrayIndex", "name", "description", "bitOffset",
              "bitWidth", "lsb", "msb", "bitRange", "access", "modifiedWriteValues", "writeConstraint", "readAction",
              "enumeratedValues"],
}
REQUIRED = {
    "device": ["name", "version", "description", "addressUnitBits", "width", "peripherals"],
    "peripheral": ["name", "baseAddress"],
    "addressBlock": ["offset", "size", "usage"],
    "interrupt": ["name", "value"],
    "register": ["name", "addressOffset"],
    "field": ["name"],
}
REPEATABLE = {"addressBlock", "interrupt"}
ACCESS = {"read-only", "write-only", "read-write", "writeOnce", "read-writeOnce"}
READ_ACTIONS = {"clear", "set", "modify", "modifyExternal"}
WRITE_VALUES = {"oneToClear", "oneToSet", "oneToToggle", "zeroToClear", "zeroToSet", "zeroToToggle", "clear", "set",
                "modify"}
IDENTIFIER = re.compile(r"^[_A-Za-z][_A-Za-z0-9]*$")

problems = []


def problem(text):
    problems.append(text)


def number(text, where):
    try:
        return int(text.strip(), 0)
    except (ValueError, AttributeError):
        problem(f"{where}: {text!r} is not a number")
        return 0


def check_order(element, where):
    order = ORDER[element.tag]
    last = -1
    seen = set()
    for child in element:
        if child.tag not in order:
            problem(f"{where}: <{child.tag}> does not belong in <{element.tag}>")
            continue
        at = order.index(child.tag)
        if at < last:
            problem(f"{where}: <{child.tag}> comes after <{order[last]}>, against the schema's order")
        if child.tag in seen and child.tag not in REPEATABLE:
            problem(f"{where}: <{child.tag}> twice")
        seen.add(child.tag)
        last = max(last, at)
    for tag in REQUIRED[element.tag]:
        if element.find(tag) is None:
            problem(f"{where}: <{element.tag}> lacks its required <{tag}>")


def check_name(name, where, seen, what):
    if not IDENTIFIER.match(name):
        problem(f"{where}: the name is no identifier")
    if name in seen:
        problem(f"{where}: a second {what} of that name")
    seen.add(name)


def text(element, tag, default=None):
    child = element.find(tag)
    return child.text if child is not None else default


def check(svd_file, header_file):
    root = ET.parse(svd_file).getroot()
    if root.tag != "device":
        problem(f"the root element is <{root.tag}>, not <device>")
        return {}
    check_order(root, "device")
    if not root.get("schemaVersion"):
        problem("<device> has no schemaVersion")
    default_size = number(text(root, "size", "32"), "device size")
    addresses = {}
    peripheral_spans = []
    peripherals = root.find("peripherals")
    names = set()
    for p in (peripherals if peripherals is not None else []):
        if p.tag != "peripheral":
            problem(f"<peripherals> holds a <{p.tag}>")
            continue
        pname = text(p, "name", "?")
        where = f"peripheral {pname}"
        check_order(p, where)
        check_name(pname, where, names, "peripheral")
        base = number(text(p, "baseAddress"), where + " baseAddress")
        blocks = []
        for block in p.findall("addressBlock"):
            check_order(block, where + " addressBlock")
            if text(block, "usage") not in {"registers", "buffer", "reserved"}:
                problem(f"{where}: addressBlock usage {text(block, 'usage')!r}")
            offset = number(text(block, "offset"), where + " addressBlock offset")
            blocks.append((offset, offset + number(text(block, "size"), where + " addressBlock size")))
        if not blocks:
            problem(f"{where}: no addressBlock")
        for start, end in blocks:
            peripheral_spans.append((base + start, base + end, pname))
        for interrupt in p.findall("interrupt"):
            check_order(interrupt, where + " interrupt")
            number(text(interrupt, "value"), where + " interrupt value")
        registers = p.find("registers")
        spans = []
        register_names = set()
        for r in (registers if registers is not None else []):
            rname = text(r, "name", "?")
            rwhere = f"{where} register {rname}"
            if r.tag != "register":
                problem(f"{where}: <registers> holds a <{r.tag}>")
                continue
            check_order(r, rwhere)
            check_name(rname, rwhere, register_names, "register")
            offset = number(text(r, "addressOffset"), rwhere + " addressOffset")
            size = number(text(r, "size", str(default_size)), rwhere + " size")
            if size not in (8, 16, 32):
                problem(f"{rwhere}: size {size}")
            end = offset + size // 8
            if not any(start <= offset and end <= stop for start, stop in blocks):
                problem(f"{rwhere}: {offset:#x}..{end:#x} lies outside its peripheral's address block")
            spans.append((offset, end, rname))
            if text(r, "access") is not None and text(r, "access") not in ACCESS:
                problem(f"{rwhere}: access {text(r, 'access')!r}")
            if text(r, "readAction") is not None and text(r, "readAction") not in READ_ACTIONS:
                problem(f"{rwhere}: readAction {text(r, 'readAction')!r}")
            if text(r, "modifiedWriteValues") is not None and text(r, "modifiedWriteValues") not in WRITE_VALUES:
                problem(f"{rwhere}: modifiedWriteValues {text(r, 'modifiedWriteValues')!r}")
            if text(r, "resetValue") is not None:
                number(text(r, "resetValue"), rwhere + " resetValue")
            addresses[rname] = base + offset
            fields = r.find("fields")
            used = 0
            field_names = set()
            for f in (fields if fields is not None else []):
                fname = text(f, "name", "?")
                fwhere = f"{rwhere} field {fname}"
                check_order(f, fwhere)
                check_name(fname, fwhere, field_names, "field")
                if f.find("bitOffset") is not None:
                    lsb = number(text(f, "bitOffset"), fwhere)
                    width = number(text(f, "bitWidth", "1"), fwhere)
                elif f.find("lsb") is not None:
                    lsb = number(text(f, "lsb"), fwhere)
                    width = number(text(f, "msb"), fwhere) - lsb + 1
                else:
                    problem(f"{fwhere}: no bit range")
                    continue
                if width < 1 or lsb + width > size:
                    problem(f"{fwhere}: bits {lsb}..{lsb + width - 1} lie outside its {size}-bit register")
                bits = ((1 << width) - 1) << lsb
                if used & bits:
                    problem(f"{fwhere}: overlaps another field")
                used |= bits
                if text(f, "access") is not None and text(f, "access") not in ACCESS:
                    problem(f"{fwhere}: access {text(f, 'access')!r}")
        spans.sort()
        for (a0, a1, an), (b0, b1, bn) in zip(spans, spans[1:]):
            if b0 < a1:
                problem(f"{where}: registers {an} and {bn} overlap")
    peripheral_spans.sort()
    for (a0, a1, an), (b0, b1, bn) in zip(peripheral_spans, peripheral_spans[1:]):
        if b0 < a1:
            problem(f"peripherals {an} and {bn} overlap")

    # The firmware's register map, read on its own.
    firmware = {}
    for line in open(header_file, encoding="latin-1"):
        m = re.match(r"#define\s+(\w+)\s+S3C_REG\((0x[0-9A-Fa-f]+)\)", line)
        if m:
            firmware[m.group(1)] = int(m.group(2), 16)
    if not firmware:
        problem(f"{header_file} names no register")
    for name, address in firmware.items():
        if name not in addresses:
            problem(f"{name} (s3c44b0x.h) is in no peripheral")
        elif addresses[name] != address:
            problem(f"{name} is at {addresses[name]:#010x}, the firmware has it at {address:#010x}")
    return addresses


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    addresses = check(sys.argv[1], sys.argv[2])
    for p in problems:
        print("check_svd:", p)
    if problems:
        return 1
    print(f"check_svd: {sys.argv[1]}: {len(addresses)} registers, the format's order kept, every register "
          f"inside its block and every field inside its register, the firmware's map matched")
    return 0


if __name__ == "__main__":
    sys.exit(main())
