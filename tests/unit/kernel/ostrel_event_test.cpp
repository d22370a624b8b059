// The ostrel-event tool as other programs use it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace {

// The path goes first because it is the program to run, and the result is the child's exit status
// as RunProgram reports it.
int Tool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{OSTREL_EVENT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

}  // namespace

TEST(OstrelEvent, UsageErrorsExitTwo) {
    TempPrefix prefix;
    const struct {
        const char* legend;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no command", {}},
        {"unknown command", {"signal", "kvOstrel.UpdateEvent"}},
        {"no name", {"set"}},
        {"too many", {"set", "a", "b"}},
        {"timeout without number", {"wait", "a", "--timeout"}},
        {"timeout not a number", {"wait", "a", "--timeout", "12x"}},
        {"timeout on set", {"set", "a", "--timeout", "5"}},
        {"unknown option", {"wait", "a", "--forever"}},
    };
    // The legend names the failing row, since the status alone would not tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(Tool(c.arguments), 2) << c.legend;
    EXPECT_EQ(Tool({"--help"}), 0);
}

TEST(OstrelEvent, SetResetAndWaitOnAHeldEvent) {
    TempPrefix prefix;
    // Manual-reset and initially unsignalled, so the first wait times out and a later successful
    // wait does not use the signal up.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"kvOstrel.UpdateEvent");
    EXPECT_EQ(Tool({"wait", "kvOstrel.UpdateEvent", "--timeout", "0"}), 1) << "not signalled: time-out";
    EXPECT_EQ(Tool({"set", "kvOstrel.UpdateEvent"}), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Run without a time-out, this returns only because the zero wait just above left the
    // manual-reset event signalled.
    EXPECT_EQ(Tool({"wait", "kvOstrel.UpdateEvent"}), 0);
    EXPECT_EQ(Tool({"reset", "kvOstrel.UpdateEvent"}), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

// The tool creates an absent event as the program would, so the program,
// opening it second, gets the kind it expects.
TEST(OstrelEvent, CreatesTheProgramsKindByName) {
    TempPrefix prefix;
    const struct {
        const char* name;
        bool autoReset;
    } cases[] = {
        {"Beacon_Status_Thread_Done", true},
        {"Beacon_Reader_Thread_Done", true},
        {"kvOstrel.TerminateEvent", false},
        {"AnyOtherName", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool starts first so that it is the one to create the event. The long time-out keeps
        // its wait from expiring before the signal below.
        pid_t waiting = SpawnProgram({OSTREL_EVENT_PATH, "wait", c.name, "--timeout", "60000"});
        // The object's file appearing shows that the event exists. Without this step CreateEventW
        // could win the race and decide the kind itself.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(prefix.Path() + "/objects/" + c.name); }));
        const std::wstring name(c.name, c.name + std::strlen(c.name));
        // Opened with the other kind: the existing one's kind must win.
        HANDLE event = CreateEventW(nullptr, c.autoReset ? TRUE : FALSE, FALSE, name.c_str());
        // Read straight after CreateEventW, before another call can replace the error.
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        SetEvent(event);
        // The tool must have finished before the state is checked, or the test's own wait could
        // take an auto-reset signal first and leave the tool blocked.
        EXPECT_EQ(WaitForExit(waiting), 0);
        // For Beacon_Status_Thread_Done the tool's wait used the signal up, so a zero wait times
        // out; kvOstrel.TerminateEvent is still signalled.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.autoReset ? WAIT_TIMEOUT : WAIT_OBJECT_0)
            << "an auto-reset event's signal is taken by the tool's wait";
        CloseHandle(event);
    }
}

// A prefix that is not there is not made: the tool says so with a status of
// its own, neither "done" (0) nor "timed out" (1).
TEST(OstrelEvent, AMissingPrefixIsSaidAndNotCreated) {
    TempPrefix prefix;
    const std::string missing = prefix.Path() + "/not-there";
    for (const char* command : {"set", "reset", "wait"}) {
        std::vector<std::string> arguments{OSTREL_EVENT_PATH, command, "kvOstrel.UpdateEvent"};
        // A zero time-out keeps wait from blocking if the tool made the prefix after all.
        if (std::strcmp(command, "wait") == 0) arguments.insert(arguments.end(), {"--timeout", "0"});
        EXPECT_EQ(RunProgram(arguments, {"OSTREL_PREFIX=" + missing}), 4) << command;
        EXPECT_FALSE(std::filesystem::exists(missing)) << command;
    }
}
