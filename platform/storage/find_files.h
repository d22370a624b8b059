#pragma once
// File enumeration over device paths: FindFirstFileW(L"\\MyDevice\\*.*")
// lists the entries of $PREFIX/MyDevice whose names match the last component
// ("*" and "?", any letter case; "*.*" matches every name).
//
// What a search yields, so that results are repeatable:
// - entries in ordinal order of their names (byte order of the UTF-8 names,
//   which is code point order), whatever order the file system keeps;
// - never "." or "..";
// - a symbolic link as FILE_ATTRIBUTE_REPARSE_POINT, plus
//   FILE_ATTRIBUTE_DIRECTORY when it points to a directory, so that a
//   recursive search can decline to follow it;
// - no entry whose name cannot stand in a device path: names that are not
//   UTF-8, that hold a '\' or that do not fit cFileName with its terminator.
//
// The handle comes from the handle table: FindClose or CloseHandle ends it.
#include "platform/kernel/win_types.h"

// The platform's path limit in characters, terminator included.
constexpr std::size_t MAX_PATH = 260;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x0400;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};

// The first matching entry, or INVALID_HANDLE_VALUE with GetLastError():
// ERROR_FILE_NOT_FOUND when nothing matches or the directory cannot be read.
HANDLE FindFirstFileW(const wchar_t* pattern, WIN32_FIND_DATAW* findData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last one.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* findData);
BOOL FindClose(HANDLE search);
