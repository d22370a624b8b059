// A port that does not open is told in the same words by the Configure page
// (under its "Failed to open port for ..." line) and by ostrel-ctl (after the
// port's name), for every kind of failure, each made for real in the prefix.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "ctl/receiver_session.h"
#include "pages/port_failure.h"
#include "pages/port_slot.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "serial/beacon_line.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"
#include "tests/unit/kernel/child_process.h"

namespace {

// What each front end says for the port named port.
void ExpectSameReason(const char* legend, const std::string& port) {
    SCOPED_TRACE(legend);
    const std::wstring name = MultiByteToWide(port);
    kvCPortSlot slot(nullptr);
    ASSERT_FALSE(slot.TestPort(name.c_str(), kBeaconLine, GENERIC_READ | GENERIC_WRITE));
    const std::wstring page = PortFailureReason(name.c_str(), GetLastError());
    ASSERT_FALSE(page.empty());

    ctl::ReceiverSession session;
    std::string ctl;
    ASSERT_FALSE(session.Open({port, port}, ctl));
    const std::string expected = port + " " + WideToUtf8(page);
    // ostrel-ctl may add how to link a port that has no link.
    EXPECT_EQ(ctl.substr(0, expected.size()), expected) << ctl;
}

TEST(SameFailureText, ConfigurePageAndCtlGiveOneReasonPerFailure) {
    TempPrefix prefix;
    ASSERT_TRUE(LinkPort(3, prefix.Path() + "/nothing-here"));
    ASSERT_TRUE(LinkPort(4, "/dev/null"));
    PtyPair pty;
    ASSERT_TRUE(pty.LinkAsPort(5));
    const std::string slave = pty.SlavePath();
    kvCForkedChild holder([&](int report) {
        const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        Report(report, held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'x');
    });
    ASSERT_EQ(holder.ReadReport(), 'h');

    ExpectSameReason("not linked", "COM2:");
    ExpectSameReason("a link to nothing", "COM3:");
    ExpectSameReason("not a serial device", "COM4:");
    ExpectSameReason("held by another process", "COM5:");
    holder.Kill();
}

}  // namespace
