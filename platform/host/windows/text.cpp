/*
 * Converts between UTF-8 and UTF-16 and puts system error codes into words. Each conversion calls
 * the system twice, first to measure and then to fill a string of that size. Utf8Of reads up to
 * the first null, while WideOf goes by the string's length.
 */
#include <windows.h>

#include <errno.h>
#include <string.h>

#include "platform/host/windows/text.h"

std::string Utf8Of(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the closing null: 1 is an empty text, 0 a failed conversion.
    if (n <= 1) return "";
    std::string bytes((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &bytes[0], n, nullptr, nullptr);
    bytes.resize((size_t)n - 1);
    return bytes;
}

std::wstring WideOf(const std::string& bytes) {
    // The system call rejects a length of 0 as an error.
    if (bytes.empty()) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &wide[0], n);
    return wide;
}

// The C library's words where it has them, as on Linux; else the system's
// own, without the closing line break.
std::string SystemMessage(uint32_t error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH)
        return strerror(ENOENT);
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return strerror(EACCES);
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             512, nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ' || text[n - 1] == L'.')) n--;
    // n is at most 511, as the buffer's 512 include the null, so this stays inside it.
    text[n] = 0;
    if (n == 0) return "error " + std::to_string(error);
    return Utf8Of(text);
}
