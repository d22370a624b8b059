// Which device nodes count as serial ports, on the machine's real nodes and
// on real pseudo-terminals; a controlling terminal made for a child process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/storage/serial_node.h"
#include "tests/support/pty_pair.h"

namespace {

struct NodeCase {
    const char* path;
    bool serial;
    bool screen;  // refused by Open Port too
};

const NodeCase kNodes[] = {
    {"/dev/null", false, false},   {"/dev/zero", false, false},    {"/dev/urandom", false, false},
    {"/dev/tty", false, true},     {"/dev/ptmx", false, true},     {"/dev/console", false, true},
    {"/proc/self/stat", false, false},
};

}  // namespace

TEST(SerialNode, TheMachinesNodesThatAreNoPorts) {
    for (const NodeCase& c : kNodes) {
        struct stat node {};
        if (::stat(c.path, &node) != 0) continue;  // not every machine has /dev/console
        EXPECT_EQ(NotSerialReason(node.st_mode, node.st_rdev).empty(), c.serial) << c.path;
        if (S_ISCHR(node.st_mode)) {
            EXPECT_EQ(!ScreenTerminalReason(node.st_rdev).empty(), c.screen) << c.path;
        }
    }
}

TEST(SerialNode, PseudoTerminalsAndSerialLinesArePortsConsolesAreNot) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    struct stat node {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &node), 0);
    EXPECT_EQ(NotSerialReason(node.st_mode, node.st_rdev), "");
    // Virtual consoles share major 4 with the serial lines from 4:64 on.
    for (unsigned console : {0u, 1u, 63u})
        EXPECT_NE(NotSerialReason(S_IFCHR | 0600, makedev(4, console)).find("virtual console"), std::string::npos);
    if (::access("/sys/dev/char/4:64", F_OK) == 0) {
        EXPECT_EQ(NotSerialReason(S_IFCHR | 0600, makedev(4, 64)), "");
    }
    EXPECT_EQ(NotSerialReason(S_IFREG | 0600, 0), "not a character device");
}

TEST(SerialNode, TheProcesssOwnTerminalIsNoPort) {
    PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    struct stat node {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &node), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new session takes the first terminal it opens as its own.
        if (::setsid() < 0) ::_exit(2);
        const int terminal = ::open(pty.SlavePath().c_str(), O_RDWR);
        if (terminal < 0) ::_exit(3);
        const bool refused = ScreenTerminalReason(node.st_rdev) == "this program's own terminal" &&
                             !NotSerialReason(node.st_mode, node.st_rdev).empty();
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: its own terminal passed for a port; 2, 3: no session or terminal";
    EXPECT_EQ(ScreenTerminalReason(node.st_rdev), "") << "another process's terminal is a port";
}
