#pragma once
// The registry file in the standard export format, text in and text out,
// with no I/O, so it can be tested and fuzzed on its own. UTF-8:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Korvex\Ostrel]
//   "BeaconToDevicePort"="COM4:"
//   "TuneMode"=dword:00000002
//
// Strings escape only \\ and \"; a DWORD is up to eight hex digits; other
// kinds are hex bytes ("Blob"=hex:01,02 or hex(N):..., continued on the next
// line after a trailing '\'), text kinds in them UTF-16LE. Comment lines (';'),
// deletion marks ("name"=-) and keys of any root are kept as they stand.
// Every line that nothing changed is written back exactly as it was read.
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/win_types.h"

struct kvRegistryEntry {
    // A value, or (false) a line kept as it stands: a comment or deletion mark.
    bool isValue = false;
    std::wstring name;  // empty for the default value (@)
    DWORD type = 0;
    // As RegQueryValueExW gives it: text kinds are wchar_t units, REG_SZ
    // with its terminator.
    std::vector<BYTE> data;
    // The line (and its continuation lines) as read; empty when the entry is
    // new or changed and must be written anew.
    std::string text;
};

struct kvRegistryKey {
    std::wstring path;  // as between the brackets
    std::string text;   // the key's line as read; empty when new
    std::vector<kvRegistryEntry> entries;
};

struct kvRegistryDocument {
    std::vector<std::string> preamble;  // comment lines before the first key
    std::vector<kvRegistryKey> keys;
    // Lines end as the file's first line did: CR LF, or LF (a new file).
    bool crlfLineEnds = false;
    // Text values with a NUL inside ("CO\0M1:"), left out of keys as if
    // missing, so their defaults apply and the next write drops them rather
    // than keep the cut text: one line each saying where.
    std::vector<std::string> unreadable;
};

// False, with the line number and what is wrong in error, when text is not a
// registry file. An empty text is an empty registry.
bool ParseRegistryFile(std::string_view text, kvRegistryDocument& document, std::string& error);
std::string WriteRegistryFile(const kvRegistryDocument& document);

// True when name can be written as a key part or value name: no line break,
// no character that UTF-8 cannot carry.
bool IsWritableRegistryName(std::wstring_view name);
