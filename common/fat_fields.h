// Where the fields of a FAT volume's boot sector and directory entries lie,
// by byte offset: read through Load16 and Load32 (common/bytes.h), as the
// disk keeps them, whatever the compiler would pad a record to.
#pragma once

// Boot sector (BPB) fields.
enum {
    BS_JmpBoot = 0,
    BPB_BytsPerSec = 11,
    BPB_SecPerClus = 13,
    BPB_RsvdSecCnt = 14,
    BPB_NumFATs = 16,
    BPB_RootEntCnt = 17,
    BPB_TotSec16 = 19,
    BPB_Media = 21,
    BPB_FATSz16 = 22,
    BPB_TotSec32 = 32,
    BPB_FATSz32 = 36,
    BPB_ExtFlags32 = 40,
    BPB_RootClus32 = 44,
    BS_55AA = 510,
};

// Directory entry fields.
enum {
    DIR_Name = 0,
    DIR_Attr = 11,
    DIR_FstClusHI = 20,
    DIR_WrtTime = 22,
    DIR_WrtDate = 24,
    DIR_FstClusLO = 26,
    DIR_FileSize = 28,
    SZDIRE = 32,
};
