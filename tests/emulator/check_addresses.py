#!/usr/bin/env python3
"""No memory-map address and no register offset written as a bare number outside its one
place. The addresses are the firmware's s3cev40.h and s3c44b0x.h (everything else takes them
from there: the C++ through the generated firmware_map.hpp, CMake through its variables, the
emulator through board/memory_map.hpp); a register's offset is its row in its model's table.

    check_addresses.py REPOSITORY

Reports every number in code (comments aside) that falls among the chip's special registers, on the
board's devices or in SDRAM or the internal SRAM, and every switch on a register offset in a
model, with its file and line.
"""
import os
import re
import sys

# The regions of the memory map the firmware's headers state.
REGIONS = [
    (0x01C00000, 0x02000000, "the chip's special registers"),
    (0x02140000, 0x02141000, "the seven-segment latch"),
    (0x06000000, 0x06001000, "the keypad"),
    (0x0C000000, 0x0C800000, "SDRAM"),
    (0x10000000, 0x10004800, "the internal SRAM"),
]
# Where the addresses are stated: the firmware's headers, the link of the image, and the boot
# program's division of SDRAM (its stacks, its work area and where it may load).
PLACES = {"firmware/BSP/include/s3cev40.h", "firmware/BSP/include/s3c44b0x.h", "firmware/kiosk.ld",
          "firmware/boot/boot_memory.h"}
# The image's link address is the link's own (kiosk.ld); these tests hold the link to it.
LINK_ADDRESS = 0x0C100000
LINK_CHECKS = {"tests/firmware/image_layout_test.cpp", "tests/firmware/system_test.cpp"}
FOLDERS = ["emulator", "firmware", "media", "tools", "tests", "bench", "cmake", "scripts"]
C_LIKE = (".cpp", ".hpp", ".h", ".c")
HASH_COMMENTS = (".cmake", ".sh", ".py", "CMakeLists.txt")
NUMBER = re.compile(r"\b0[xX][0-9A-Fa-f]+")
OFFSET_SWITCH = re.compile(r"\bcase 0[xX][0-9A-Fa-f]+:|(?<!\.)\boffset\s*(?:==|!=|<=|>=|<|>)\s*0[xX]")


def code_of(line, path):
    if path.endswith(C_LIKE):
        line = re.sub(r'"(?:\\.|[^"\\])*"', lambda m: m.group(0) if NUMBER.search(m.group(0)) else '""', line)
        return line.split("//", 1)[0]
    if path.endswith(HASH_COMMENTS):
        return line.split("#", 1)[0]
    return line


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    problems = []
    checked = 0
    for folder in FOLDERS:
        for directory, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
            for name in files:
                path = os.path.relpath(os.path.join(directory, name), root)
                if path in PLACES or not (path.endswith(C_LIKE) or path.endswith(HASH_COMMENTS)):
                    continue
                if path == os.path.relpath(__file__, root):
                    continue
                checked += 1
                in_block_comment = False
                for number, line in enumerate(open(os.path.join(root, path), encoding="latin-1"), 1):
                    if path.endswith(C_LIKE):
                        if in_block_comment:
                            if "*/" not in line:
                                continue
                            line = line.split("*/", 1)[1]
                            in_block_comment = False
                        if "/*" in line and "*/" not in line.split("/*", 1)[1]:
                            line, in_block_comment = line.split("/*", 1)[0], True
                    code = code_of(line, path)
                    for m in NUMBER.finditer(code):
                        value = int(m.group(0), 16)
                        if value == LINK_ADDRESS and path in LINK_CHECKS:
                            continue
                        for start, end, what in REGIONS:
                            if start <= value < end:
                                problems.append(f"{path}:{number}: {m.group(0)} is an address in {what}: take it from "
                                                f"the firmware's map (fw::, board/memory_map.hpp)")
                    if path.startswith(("emulator/soc/", "emulator/board/")) and OFFSET_SWITCH.search(code):
                        problems.append(f"{path}:{number}: a register offset as a bare number: use the table's "
                                        f"register_index")
    for p in problems:
        print("check_addresses:", p)
    if problems:
        return 1
    print(f"check_addresses: {checked} files, every address from the firmware's map, every offset from a table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
