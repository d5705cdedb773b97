/* Tiny-model MZ executable: one 64 KB segment holds code, data, bss and
   stack, and CS = DS = ES = SS = the PSP. The loader puts the load module at
   PSP+10h; CS and SS are given as FFF0h relative to it, so they land on the
   PSP itself and the code, linked at 100h, runs at PSP:0100.
   __stack_size comes from the command line (--defsym). The ELF output is
   made flat with objcopy -O binary: the header, then the load module. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    __command_tail = 0x80;                      /* in the PSP */

    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_size % 512)                /* bytes in the last page */
        SHORT((__file_size + 511) / 512)        /* pages of 512 bytes */
        SHORT(0)                                /* relocations */
        SHORT(__header_size / 16)               /* header paragraphs */
        SHORT(__min_paragraphs)                 /* the rest of the segment */
        SHORT(0xFFFF)                           /* most memory wanted */
        SHORT(0xFFF0)                           /* SS, relative */
        SHORT(__stack_top & 0xFFFF)             /* SP */
        SHORT(0)                                /* checksum */
        SHORT(_start)                           /* IP */
        SHORT(0xFFF0)                           /* CS, relative */
        SHORT(0x1C)                             /* relocation table */
        SHORT(0)                                /* overlay */
        LONG(0)
    }
    __header_size = SIZEOF(.header);

    .image 0x100 : AT(__header_size)
    {
        KEEP(*(.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        *(.data .data.*)
    }
    __image_end = .;
    __file_size = __header_size + __image_end - 0x100;

    .bss (NOLOAD) : ALIGN(16)
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __stack_bottom = __bss_end;
    __stack_top = __stack_bottom + __stack_size;
    __min_paragraphs = 0xFF0 - (__image_end - 0x100 + 15) / 16;

    ASSERT(__stack_top <= 0x10000, "code, data, bss and stack do not fit in one 64 KB segment")
    ASSERT(__stack_size >= 1024, "the stack is too small")

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.fini_array*) *(.dtors) }
}
