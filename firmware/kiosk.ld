/* The kiosk image, loaded at 0x0C100000 and entered at main, its first instruction.
   Sections in this order: code, read-only data, initialised data, the frame buffer,
   zero-initialised data. The loader clears .bss; nothing in the firmware does. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(main)

MEMORY
{
    IMAGE (rwx) : ORIGIN = 0x0C100000, LENGTH = 0x50000   /* up to the first wallpaper */
}

SECTIONS
{
    .text : {
        _code_start = .;
        KEEP(*(.text.main .text.startup.main))
        *(.text.startup .text.startup.* .text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        . = ALIGN(4);
        _code_end = .;
    } > IMAGE

    _data_start = _code_end;
    .rodata : ALIGN(4) {
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > IMAGE

    .data : ALIGN(4) {
        *(.data .data.*)
        . = ALIGN(4);
    } > IMAGE

    /* The panel's frame buffer: 38400 zero bytes shipped with the image. The LCD controller
       takes address bits 27..22 from one field, so the buffer may not cross a 4 MB boundary. */
    .lcdbuffer : ALIGN(4) {
        _lcdbuffer_start = .;
        KEEP(*(.lcdbuffer))
        _lcdbuffer_end = .;
    } > IMAGE

    .bss (NOLOAD) : ALIGN(4) {
        _bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        _bss_end = .;
    } > IMAGE

    _data_end = .;
    _image_end = _data_end;
    end = _data_end;

    _code_size = _code_end - _code_start;
    _data_size = (_data_end - _data_start) - (_lcdbuffer_end - _lcdbuffer_start);
    _total_size = _code_size + _data_size;

    .init_array : { KEEP(*(.init_array*)) } > IMAGE
    .fini_array : { KEEP(*(.fini_array*)) } > IMAGE
    ASSERT(SIZEOF(.init_array) == 0, "global constructors are not allowed: nothing runs them")
    ASSERT((_lcdbuffer_start >> 22) == ((_lcdbuffer_end - 1) >> 22) || _lcdbuffer_end == _lcdbuffer_start,
           "the frame buffer crosses a 4 MB boundary")
    ASSERT(_image_end <= 0x0C150000, "the image overlaps the first wallpaper at 0x0C150000")

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}
