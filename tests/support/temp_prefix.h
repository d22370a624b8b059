#pragma once
// Test helpers: a private temporary prefix per test, and waiting for a
// condition instead of sleeping for a fixed time.
#include <chrono>
#include <functional>
#include <string>

// Makes a fresh directory, points OSTREL_PREFIX (and OSTREL_DEBUG_LOG, to
// debug.log inside it) at it, and removes it again at the end of the test.
// OSTREL_SERIAL_BY_ID_DIR names a folder inside it that does not exist yet.
class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::string& Path() const { return path; }
    // The debug output so far, each line without its leading time stamp.
    std::string DebugLog() const;
    // The debug output so far, exactly as written.
    std::string RawDebugLog() const;
    std::string SerialByIdPath() const;

private:
    std::string path;
};

// Polls condition every few milliseconds until it holds or timeout passes.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
