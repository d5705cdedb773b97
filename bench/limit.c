/* The physical limit of a check, for bench/twincheck.sh: one metadata walk
 * of a folder (every entry's lstat), then one read of each file named in a
 * list, a path a line, with a buffer of 1 MiB.
 *     limit FOLDER LIST */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int Visit(const char *path, const struct stat *st, int flag, struct FTW *at) {
    (void)path, (void)st, (void)flag, (void)at;
    return 0;
}

static char Buffer[1 << 20];

int main(int argc, char **argv) {
    if (argc != 3 || nftw(argv[1], Visit, 64, FTW_PHYS) != 0) return 2;
    FILE *list = fopen(argv[2], "r");
    if (list == NULL) return 2;
    char line[4096];
    while (fgets(line, sizeof line, list) != NULL) {
        line[strcspn(line, "\n")] = 0;
        int fd = open(line, O_RDONLY);
        if (fd < 0) return 1;
        while (read(fd, Buffer, sizeof Buffer) > 0) {
        }
        close(fd);
    }
    return 0;
}
