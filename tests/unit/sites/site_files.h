#pragma once
// Helpers for the site tests: files and directories in the test's prefix,
// named by their path below it ("MyDevice/a/DGPSSites.csv").
#include <clocale>
#include <filesystem>
#include <string>

#include "data/bundled_catalogue.h"
#include "platform/storage/prefix.h"
#include "sites/site_catalogue.h"
#include "tests/support/temp_prefix.h"

// Writes text to prefix/relative, creating the directories above it.
inline std::string PutFile(const TempPrefix& prefix, const std::string& relative, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(prefix.Path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFileText(path.string(), text);
    return path.string();
}

inline std::string PutDirectory(const TempPrefix& prefix, const std::string& relative) {
    std::filesystem::path path = std::filesystem::path(prefix.Path()) / relative;
    std::filesystem::create_directories(path);
    return path.string();
}

// Site texts in these tests are UTF-8, whatever the environment says.
inline void UseUtf8Locale() { std::setlocale(LC_ALL, "C.UTF-8"); }

// Occurrences of needle in haystack.
inline int CountOf(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// The bundled catalogue, as a new prefix gets it, loaded into catalogue.
inline bool LoadBundledCatalogue(kvCSiteCatalogue& catalogue) {
    UseUtf8Locale();
    return EnsurePrefix(BundledCatalogue()) && catalogue.LoadSiteList();
}
