#pragma once
// --command-log FILE: every command line the simulator receives, appended as
// "SECONDS LINE" with SECONDS on the monotonic clock (as --status-log), so a
// test can see what a client sent and in what order. Control bytes in a line
// are written as \xHH, so one line in stays one line in the file.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace sim {

class CommandLog {
public:
    // FALSE with a message when the file cannot be opened for appending.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return file != nullptr; }
    void Record(std::string_view line);

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
};

}  // namespace sim
