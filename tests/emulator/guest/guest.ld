/* A small program for the processor's tests: code and data where the kiosk's image would lie,
   entered by the tests' host calls, one function at a time. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(guest_start)

SECTIONS
{
    . = 0x0C100000;
    .text : { *(.text .text.*) }
    .data : ALIGN(4) { *(.data .data.*) }
    /DISCARD/ : { *(.ARM.attributes .comment .note*) }
}
