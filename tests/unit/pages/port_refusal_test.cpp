// Open Port on what is no receiver's line: the terminals of a screen, and a
// receiver whose line hangs up while the page prepares it.
#include <sys/stat.h>

#include "tests/unit/pages/page_fixture.h"

namespace {

class PortRefusal : public PageTest {};

}  // namespace

TEST_F(PortRefusal, ScreenTerminalsAreNoSerialDevicesWhateverTheLink) {
    PutSites();
    const char* const terminals[] = {"/dev/tty", "/dev/ptmx", "/dev/console"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LinkPort(2 + i, terminals[i]));
    StartProgram();
    for (int i = 0; i < 3; ++i) {
        const char* terminal = terminals[i];
        struct stat node {};
        if (::stat(terminal, &node) != 0) continue;  // not every machine has /dev/console
        ASSERT_TRUE(driver.SelectItem(IDC_INPUT_LIST, L"COM" + std::to_wstring(2 + i) + L":"));
        EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT), L"Failed to open port for reading and writing.\nNot a serial device.")
            << terminal;
        EXPECT_FALSE(ReceiverPort().open) << terminal;
        EXPECT_EQ(Text(IDC_OPEN_INPUT, kConfigurePage), L"Open Port");
    }
    CloseSheet(false);
}

TEST_F(PortRefusal, AReceiverThatHangsUpWhileItIsPreparedWentAway) {
    PutSites();
    PtyPair& pty = LinkPty(1);
    // The receiver dies on the first command the page sends.
    FakeReceiver receiver(pty, [&](const std::string& line) {
        if (line == "$PCSI,1,0") pty.CloseMaster();
    });
    StartProgram();
    EXPECT_EQ(ClickForMessage(IDC_OPEN_INPUT),
              L"Able to open port for reading and writing.\nThe receiver went away (the line hung up).");
    EXPECT_FALSE(ReceiverPort().open);
    EXPECT_TRUE(WaitForText(IDC_OPEN_INPUT, kConfigurePage, L"Open Port"));
    CloseSheet(false);
}
