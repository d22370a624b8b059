// ostrel-event: set, reset or wait on the program's named events from other
// programs, in the prefix that OSTREL_PREFIX names (as the program does).
//
//   ostrel-event set kvOstrel.UpdateEvent
//   ostrel-event wait Beacon_Status_Thread_Done --timeout 3000
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/events.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace {

// These values are the tool's exit status and the help text lists them, so the two must change
// together. kSignalled also serves as plain success for set, reset, --help and --version.
constexpr int kSignalled = 0;
constexpr int kTimedOut = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;
constexpr int kNoPrefix = 4;

// The program creates these auto-reset; every other name is manual-reset.
constexpr const wchar_t* kAutoResetNames[] = {L"Beacon_Status_Thread_Done", L"Beacon_Reader_Thread_Done"};

constexpr const char* kHelp =
    "usage: ostrel-event set NAME\n"
    "       ostrel-event reset NAME\n"
    "       ostrel-event wait NAME [--timeout MS]\n"
    "       ostrel-event --help | --version\n"
    "\n"
    "Sets, resets or waits on the named event NAME of the prefix that\n"
    "OSTREL_PREFIX names (or the default prefix), as the program sees it:\n"
    "  kvOstrel.UpdateEvent       ask the status monitor for a poll now\n"
    "  kvOstrel.TerminateEvent    stop the status monitor\n"
    "  Beacon_Status_Thread_Done  set when the status monitor has ended\n"
    "  Beacon_Reader_Thread_Done  set when the reader thread has ended\n"
    "\n"
    "An event that no process holds is created, as the program creates it:\n"
    "auto-reset for Beacon_Status_Thread_Done and Beacon_Reader_Thread_Done,\n"
    "manual-reset for every other name; --auto-reset or --manual-reset choose\n"
    "otherwise. An existing event keeps its kind. An event lives while some\n"
    "process holds it, so setting one that no one else holds has no lasting\n"
    "effect. Waiting on an auto-reset event takes its signal.\n"
    "\n"
    "wait blocks until the event is signalled, or for at most MS milliseconds.\n"
    "Exit status: 0 done (wait: signalled), 1 wait timed out, 2 usage error,\n"
    "3 the event could not be opened, 4 the prefix does not exist (nothing\n"
    "is created then).\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "ostrel-event: %s (try 'ostrel-event --help')\n", problem);
    return kUsage;
}

// Accepts decimal digits only: an empty text, a sign, a space or a unit fails, and milliseconds
// then keeps its old value.
bool ParseTimeout(const char* text, DWORD& milliseconds) {
    if (!*text) return false;
    unsigned long long value = 0;
    for (const char* at = text; *at; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + static_cast<unsigned>(*at - '0');
        // INFINITE (4294967295) would mean waiting without limit, so the largest accepted value is
        // 4294967294. Checking after each digit also keeps value below 2^32 before the next
        // multiplication, so the 64-bit sum cannot overflow however many digits follow.
        if (value >= INFINITE) return false;
    }
    milliseconds = static_cast<DWORD>(value);
    return true;
}

bool IsAutoResetByDefault(const std::wstring& name) {
    for (const wchar_t* known : kAutoResetNames)
        if (name == known) return true;
    return false;
}

// Closes the event when the tool ends.
class kvCHandleCloser {
public:
    explicit kvCHandleCloser(HANDLE handle) : handle(handle) {}
    ~kvCHandleCloser() {
        if (handle) CloseHandle(handle);
    }
    // A copy would close the same handle a second time.
    kvCHandleCloser(const kvCHandleCloser&) = delete;
    kvCHandleCloser& operator=(const kvCHandleCloser&) = delete;

private:
    HANDLE handle;
};

// Why an event did not open, in words: the prefix's named objects are its
// owner's alone.
std::string OpenFailure(DWORD error) {
    const std::string prefix = PrefixRoot();
    if (error == ERROR_ACCESS_DENIED) {
        struct stat info {};
        // stat can fail when a folder above the prefix may not be searched, and the owner may be
        // the caller; both cases fall through to the more general message below.
        if (::stat(prefix.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
            // getpwuid gives null for an id without an account entry, and the text then shows the
            // number, as in uid 1001. The name is copied into the string at once, because later
            // calls may overwrite the entry.
            const passwd* owner = ::getpwuid(info.st_uid);
            return "the prefix " + prefix + " belongs to another user (" +
                   (owner ? std::string(owner->pw_name) : "uid " + std::to_string(info.st_uid)) +
                   "), whose events only they may use";
        }
        return "permission denied: the prefix " + prefix + " or a folder above it is another user's";
    }
    return "error " + std::to_string(error) + " in " + prefix + "/objects";
}

}  // namespace

int main(int argc, char** argv) {
    InitTextLocale();
    std::string_view command;
    const char* name = nullptr;
    const char* timeout = nullptr;
    int resetKind = 0;  // 0 by name, 1 manual, 2 auto
    // Options may stand before, between or after the command and the name, so the checks that need
    // both wait until the loop is over. --help and --version end the run as soon as they are
    // reached, but an error further left is reported first.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return kSignalled;
        } else if (argument == "--version") {
            std::printf("ostrel-event %s\n", OSTREL_VERSION);
            return kSignalled;
        } else if (argument == "--timeout") {
            // Takes the next argument whatever it looks like: --timeout --help stores --help as
            // the number, which ParseTimeout rejects later.
            if (++i == argc) return Usage("--timeout needs a number of milliseconds");
            timeout = argv[i];
        } else if (argument == "--manual-reset") {
            resetKind = 1;
        } else if (argument == "--auto-reset") {
            resetKind = 2;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone dash does not count as an option and is taken as the command or the name.
            return Usage(("unknown option " + std::string(argument)).c_str());
        } else if (command.empty()) {
            command = argument;
        } else if (!name) {
            name = argv[i];
        } else {
            return Usage("too many arguments");
        }
    }
    if (command.empty()) return Usage("no command (set, reset or wait)");
    if (command != "set" && command != "reset" && command != "wait")
        return Usage(("unknown command " + std::string(command)).c_str());
    // An empty argument makes name point to an empty string, not null, so both are tested.
    if (!name || !*name) return Usage("no event name");
    DWORD milliseconds = INFINITE;
    if (timeout) {
        if (command != "wait") return Usage("--timeout only goes with wait");
        if (!ParseTimeout(timeout, milliseconds)) return Usage("--timeout needs a number of milliseconds");
    }

    const std::wstring wideName = MultiByteToWide(name);
    // The kind counts only if the call below creates the event. With resetKind 0,
    // kvOstrel.UpdateEvent gives true and Beacon_Reader_Thread_Done gives false; 1 gives true and
    // 2 gives false whatever the name. If both reset options are given, the last one wins.
    const bool manualReset = resetKind == 0 ? !IsAutoResetByDefault(wideName) : resetKind == 1;
    // A new event starts unsignalled, so waiting on a name that no one holds blocks until another
    // process sets it or the time runs out.
    HANDLE event = CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, wideName.c_str());
    // A missing prefix has its own exit status, so a script can tell it from other failures to
    // open the event.
    if (!event && GetLastError() == ERROR_PATH_NOT_FOUND) {
        std::fprintf(stderr, "ostrel-event: the prefix %s does not exist\n", PrefixRoot().c_str());
        return kNoPrefix;
    }
    if (!event) {
        std::fprintf(stderr, "ostrel-event: cannot open the event %s: %s\n", name, OpenFailure(GetLastError()).c_str());
        return kFailed;
    }
    // Comes after the null checks. From here on the handle is closed only once a return value has
    // been worked out, so GetLastError after a failed wait is read before CloseHandle runs.
    kvCHandleCloser closer(event);

    if (command == "set") return SetEvent(event) ? kSignalled : kFailed;
    if (command == "reset") return ResetEvent(event) ? kSignalled : kFailed;
    switch (WaitForSingleObject(event, milliseconds)) {
        case WAIT_OBJECT_0:
            return kSignalled;
        case WAIT_TIMEOUT:
            return kTimedOut;
        default:
            std::fprintf(stderr, "ostrel-event: the wait failed (error %u)\n", static_cast<unsigned>(GetLastError()));
            return kFailed;
    }
}
