/* The peer image in the RAM that versatilepb has from address 0: code and data from 64 KB up,
   then 4 KB of stack. */
ENTRY(_start)
SECTIONS
{
    . = 0x10000;
    .text : { *(.text.start) *(.text*) *(.rodata*) }
    .data : { *(.data*) }
    .bss : ALIGN(4) { *(.bss*) *(COMMON) }
    . = ALIGN(8) + 0x1000;
    __stack_top = .;
}
