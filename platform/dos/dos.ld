/* Small-model MZ executable: the code in one segment, CS = the PSP, linked
   at 100h; the read-only data, data, bss and stack in a second segment of up
   to 64 KB, DS = ES = SS. The load module is the code, padded to a paragraph,
   then the data. The loader puts it at PSP+10h; CS is given as FFF0h relative
   to it, so that it lands on the PSP itself, and SS as the data's paragraph.
   The data segment begins one paragraph before the data, which is linked at
   10h, so that no object lies at offset 0, the null pointer; start-up loads
   DS and ES from SS. Nothing in the file needs relocating.
   __stack_size comes from the command line (--defsym). The ELF output is
   made flat with objcopy -O binary: the header, then the load module. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_size % 512)                /* bytes in the last page */
        SHORT((__file_size + 511) / 512)        /* pages of 512 bytes */
        SHORT(0)                                /* relocations */
        SHORT(__header_size / 16)               /* header paragraphs */
        SHORT(__min_paragraphs)                 /* the bss and the stack */
        SHORT(0xFFFF)                           /* most memory wanted */
        SHORT(__data_paragraph - 0x10)          /* SS, relative */
        SHORT(__stack_top & 0xFFFF)             /* SP */
        SHORT(0)                                /* checksum */
        SHORT(_start)                           /* IP */
        SHORT(0xFFF0)                           /* CS, relative */
        SHORT(0x1C)                             /* relocation table */
        SHORT(0)                                /* overlay */
        LONG(0)
    }
    __header_size = SIZEOF(.header);

    .code 0x100 : AT(__header_size)
    {
        KEEP(*(.start))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_end = .;
    /* DS - CS, in paragraphs */
    __data_paragraph = __code_end / 16 - 1;

    .data 0x10 : AT(__header_size + __code_end - 0x100)
    {
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        *(.data .data.*)
    }
    __image_end = .;
    __file_size = __header_size + __code_end - 0x100 + __image_end - 0x10;

    .bss (NOLOAD) : ALIGN(16)
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __stack_bottom = __bss_end;
    __stack_top = __stack_bottom + __stack_size;
    /* What start-up keeps of the memory DOS gave: from the PSP to the stack's
       top. The header asks for no less beyond the load module, counted in
       whole paragraphs. */
    __program_paragraphs = __data_paragraph + (__stack_top + 15) / 16;
    __min_paragraphs = __program_paragraphs - 0x10 - (__file_size - __header_size) / 16;

    ASSERT(__code_end <= 0x10000, "the code does not fit in one 64 KB segment")
    ASSERT(__stack_top <= 0x10000, "data, bss and stack do not fit in one 64 KB segment")
    ASSERT(__stack_size >= 1024, "the stack is too small")

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) *(.fini_array*) *(.dtors) }
}
