// Prints the console cursor as GetConsoleCursorInfo gives it back:
// "cursor VISIBLE SIZE", or "cursor none" without a console.
#include <windows.h>

#include <stdio.h>

int main() {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_CURSOR_INFO cursor;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleCursorInfo(console, &cursor)) {
        printf("cursor none\n");
        return 0;
    }
    printf("cursor %d %lu\n", cursor.bVisible ? 1 : 0, (unsigned long)cursor.dwSize);
    return 0;
}
