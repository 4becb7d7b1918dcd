/* The resident boot program at address 0 of the board's flash (bank 0). The vectors, the
   dispatch through the RAM slots, the reset code and the reports that need no stack run from
   the flash; the loader (C++ and its tables) is stored after them and runs from the bottom of
   SDRAM, where the reset code copies it. The flash image's table follows at 0x4000
   (FLASH_TABLE_OFFSET in flash_layout.h). */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    FLASH (rx)  : ORIGIN = 0x00000000, LENGTH = 0x4000   /* up to the flash image's table */
    WORK  (rwx) : ORIGIN = 0x0C000000, LENGTH = 0x10000  /* BOOT_WORK_START .. BOOT_WORK_END */
}

SECTIONS
{
    .vectors : {
        KEEP(*(.vectors))
    } > FLASH
    ASSERT(SIZEOF(.vectors) == 0x100, "the vectors fill 0x00 .. 0xFF: every word the controller may enter")

    .flash : {
        *(.flash_text)
        *(.flash_rodata)
        . = ALIGN(4);
    } > FLASH

    .loader : ALIGN(4) {
        _loader_start = .;
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(4);
        _loader_end = .;
    } > WORK AT > FLASH
    _loader_load = LOADADDR(.loader);

    /* The loader keeps its state on the stack: nothing would clear it. */
    .bss (NOLOAD) : { *(.bss .bss.* COMMON) } > WORK
    ASSERT(SIZEOF(.bss) == 0, "the boot program has no zero-initialised data: keep such state on the stack")
    .init_array : { KEEP(*(.init_array*)) } > WORK
    ASSERT(SIZEOF(.init_array) == 0, "global constructors are not allowed: nothing runs them")

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}
