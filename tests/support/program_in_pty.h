#pragma once
// A program run on a pseudo-terminal of its own (80 x 24, TERM=xterm), as a
// user starts it in a terminal: the test reads what it draws and types keys.
//
//   ProgramInPty ostrel({OSTREL_PROGRAM_PATH});
//   ASSERT_TRUE(ostrel.WaitForOutput("Configure"));
//   ostrel.Type("\x1b[21~");   // F10
//   ostrel.KillHard();
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class ProgramInPty {
public:
    explicit ProgramInPty(const std::vector<std::string>& arguments);
    ~ProgramInPty();  // kills it when it still runs
    ProgramInPty(const ProgramInPty&) = delete;
    ProgramInPty& operator=(const ProgramInPty&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    // Reads what it wrote until text shows up (true) or timeout passes.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    const std::string& Output() const { return output; }
    void Type(std::string_view keys);
    // kill -9, and reap it.
    void KillHard();
    // Exit code, -signal when killed, -1000 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    pid_t pid = -1;
    int master = -1;
    std::string output;
};
