/*
 * Gives a test a throwaway directory and steers the program to it through environment variables,
 * which belong to the whole process and are inherited by the programs a test spawns. The
 * destructor unsets them instead of restoring earlier values, so a test that nests two prefixes
 * must set the outer ones again. The file helpers report no errors: a file that cannot be opened
 * reads as empty text.
 */
#include "tests/support/temp_prefix.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

TempPrefix::TempPrefix() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs the string's own writable buffer.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    ::setenv("OSTREL_PREFIX", path.c_str(), 1);
    ::setenv("OSTREL_DEBUG_LOG", (path + "/debug.log").c_str(), 1);
    // Never the machine's own receivers; tests that plug one in make this folder.
    ::setenv("OSTREL_SERIAL_BY_ID_DIR", SerialByIdPath().c_str(), 1);
}

TempPrefix::~TempPrefix() {
    // With an error code remove_all reports failure without throwing, as a destructor must not.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    ::unsetenv("OSTREL_PREFIX");
    ::unsetenv("OSTREL_DEBUG_LOG");
    ::unsetenv("OSTREL_SERIAL_BY_ID_DIR");
}

std::string TempPrefix::SerialByIdPath() const { return path + "/serial-by-id"; }

std::string TempPrefix::RawDebugLog() const { return ReadFileText(path + "/debug.log"); }

std::string TempPrefix::DebugLog() const {
    std::istringstream raw(RawDebugLog());
    std::string text;
    for (std::string line; std::getline(raw, line);) {
        // "12 [DGPS] ending" becomes "[DGPS] ending"; a line without a space stays whole.
        const std::size_t space = line.find(' ');
        text += (space == std::string::npos ? line : line.substr(space + 1)) + '\n';
    }
    return text;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // One last check, as the condition may have come true during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
