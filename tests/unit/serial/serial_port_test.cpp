// kvCSerialPort over real pseudo-terminals: what an open leaves on the line
// and in the object, the write retry rule, reads, and losing the port while a
// read waits.
#include "serial/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/pty_pair.h"
#include "tests/support/pty_port_test.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// The time-outs the port slots open with: a 3 s wait for the first byte.
COMMTIMEOUTS SlotTimeouts() { return {1, 1, 3000, 10, 1000}; }

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The values 4800, 0, 8, 0 come out on the line as 4800 baud, eight data bits, no parity and one
// stop bit. Name and access are left to the caller so that tests can vary them.
bool OpenReceiverPort(kvCSerialPort& port, const wchar_t* name, DWORD access = kReadWrite) {
    COMMTIMEOUTS timeouts = SlotTimeouts();
    return port.OpenWithTimeouts(name, 4800, 0, 8, 0, access, &timeouts);
}

// Whether another program could take the port now.
bool PortIsFree(const wchar_t* name) {
    // Tries a real open, which fails while another object holds the port, even in the same
    // process. The probe closes again at once, and a failing close also counts as not free. A
    // successful probe sets up the line as an open does, so it does not suit a test that looks at
    // the line settings afterwards.
    kvCSerialPort probe(name, 4800, 0, 8, 0, kReadWrite);
    return probe.Open(name, 4800, 0, 8, 0, kReadWrite) && probe.Close();
}

// A line as a user's terminal would leave it: 9600 baud, echo, line editing,
// CR/LF translation and software flow control.
void MakeCooked(int slave) {
    // Starts from the current settings and turns on the very flags the tests look at, with a speed
    // other than 4800. A later check then passes because the open changed the line, not because it
    // was already that way.
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cfsetspeed(&cooked, B9600);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &cooked), 0);
}

class SerialPort : public PtyPortTest {
protected:
    // As a member of the derived class it is destroyed before the base class part, so an open port
    // lets go of its device first.
    kvCSerialPort port{L"COM1:", 4800, 0, 8, 0, kReadWrite};
};

TEST_F(SerialPort, OpenLeavesTheLineAt4800EightNoneOneRaw) {
    MakeCooked(pty.SlaveDescriptor());
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    termios line{};
    // Terminal settings belong to the device and not to a descriptor, so the test's own slave
    // descriptor shows what the port has set.
    ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), speed_t{B4800});
    EXPECT_EQ(cfgetispeed(&line), speed_t{B4800});
    // CSIZE masks a field of several bits, so it is compared with CS8 rather than tested for being
    // non-zero.
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);

    // Raw: every byte passes both ways as it is, line ends and XON/XOFF too.
    const std::string bytes("\r\n\x11\x13\x03\xff$", 7);
    // Each kind of cooking would show here: ICRNL turns CR into LF, IXON swallows 0x11 and 0x13,
    // and ISIG takes 0x03 as the interrupt key. On the way out, ONLCR would put a CR before the
    // LF.
    Send(bytes);
    BYTE received[16];
    DWORD count = 0;
    ASSERT_TRUE(port.Read(received, sizeof received, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(received), count), bytes);
    ASSERT_TRUE(port.Write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
    EXPECT_EQ(pty.ReadMaster(bytes.size()), bytes);
}

TEST_F(SerialPort, OpeningAnOpenPortClosesItAndOpensTheNewName) {
    PtyPair other;
    ASSERT_TRUE(other.LinkAsPort(2));
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    // Shows that the port is really held, without which finding it free after the second open
    // would prove nothing.
    EXPECT_FALSE(PortIsFree(L"COM1:"));
    ASSERT_TRUE(OpenReceiverPort(port, L"COM2:"));
    EXPECT_TRUE(PortIsFree(L"COM1:"));
    EXPECT_STREQ(port.GetDeviceName(), L"COM2:");
    ASSERT_TRUE(port.WriteLine(L"$PCSI,1"));
    // The text arrives at the second terminal, so the object writes to the new device and not just
    // under the new name.
    EXPECT_EQ(other.ReadMasterUntil("\r\n"), "$PCSI,1\r\n");
}

TEST_F(SerialPort, ASecondOpenOfAHeldPortFails) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    kvCSerialPort second(L"COM1:", 4800, 0, 8, 0, kReadWrite);
    EXPECT_FALSE(OpenReceiverPort(second, L"COM1:"));
    EXPECT_FALSE(second.IsOpen());
    // The refused open must not disturb the object that holds the port.
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SerialPort, ADeviceThatRejectsTheLineSettingsEndsClosedWithTheOldNameKept) {
    // /dev/null can be opened but is not a terminal, so the open gets as far as the line settings
    // and fails there.
    ASSERT_TRUE(LinkPort(2, "/dev/null"));
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    EXPECT_FALSE(OpenReceiverPort(port, L"COM2:", GENERIC_READ));
    EXPECT_FALSE(port.IsOpen());
    // COM1 is closed before COM2 is tried, and name and access are recorded on success, so the
    // object ends closed but still describes its last good open.
    EXPECT_STREQ(port.GetDeviceName(), L"COM1:");
    EXPECT_EQ(port.GetAccess(), kReadWrite);
    EXPECT_TRUE(PortIsFree(L"COM1:"));
    // The same failure through plain Open, this time starting from a closed port and with another
    // access.
    EXPECT_FALSE(port.Open(L"COM2:", 9600, 0, 8, 0, GENERIC_WRITE));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_STREQ(port.GetDeviceName(), L"COM1:");
}

TEST_F(SerialPort, OpenWithAccessZeroOpensButConfiguresAndRecordsNothing) {
    MakeCooked(pty.SlaveDescriptor());
    // Constructed with a name other than the one it opens, so that a recorded name would show.
    kvCSerialPort probe(L"COM3:", 4800, 0, 8, 0, kReadWrite);
    ASSERT_TRUE(probe.Open(L"COM1:", 4800, 0, 8, 0, 0));
    EXPECT_TRUE(probe.IsOpen());
    EXPECT_EQ(probe.GetAccess(), kReadWrite);
    EXPECT_STREQ(probe.GetDeviceName(), L"COM3:");
    termios line{};
    ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &line), 0);
    // Still the speed MakeCooked set: with access 0 the line is left as it was found.
    EXPECT_EQ(cfgetospeed(&line), speed_t{B9600});
    EXPECT_NE(line.c_lflag & ICANON, 0u);
    EXPECT_TRUE(probe.Close());
}

TEST_F(SerialPort, PortNamesThatLeadNowhereFailToOpen) {
    // A regular file exists and can be opened, so COM7 fails for another reason than the dangling
    // link of COM6: it is not a terminal.
    WriteFileText(prefix.Path() + "/plain.txt", "text");
    ASSERT_TRUE(LinkPort(6, prefix.Path() + "/nowhere"));
    ASSERT_TRUE(LinkPort(7, prefix.Path() + "/plain.txt"));
    struct Case {
        const char* legend;
        const wchar_t* name;
    } cases[] = {
        {"not a port name", L"LPT1:"}, {"no colon", L"COM1"},        {"null name", nullptr},
        {"no link", L"COM5:"},         {"dangling link", L"COM6:"}, {"regular file", L"COM7:"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(OpenReceiverPort(port, c.name)) << c.legend;
        EXPECT_FALSE(port.IsOpen()) << c.legend;
        // The name given to the constructor survives the failed opens, as none of them succeeded.
        EXPECT_STREQ(port.GetDeviceName(), L"COM1:") << c.legend;
    }
}

TEST_F(SerialPort, WritesSendExactlyTheirTextOrNothing) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    // The cases keep pointers into this string, so it has to outlive them. It is one character too
    // long, and starting at its second character gives the longest text that fits, kWriteTextBytes
    // - 1.
    const std::wstring tooLong(kWriteTextBytes, L'A');  // no room for the terminator
    // 0x110000 is one past the last Unicode code point, 0x10FFFF, so no multibyte form exists. The
    // '$' in front shows that the part that does convert is not sent either.
    const wchar_t unconvertible[] = {L'$', static_cast<wchar_t>(0x110000), L'\0'};
    struct Case {
        const char* legend;
        bool line;  // WriteLine, else WriteText
        const wchar_t* text;
        bool sent;
        std::string wire;
    } cases[] = {
        {"a command line ends in CR LF", true, L"$GPMSK,313.0,M,100,M,1", true, "$GPMSK,313.0,M,100,M,1\r\n"},
        {"text goes out without a line end", false, L"$PCSI", true, "$PCSI"},
        {"an empty line sends nothing, not even CR LF", true, L"", false, ""},
        {"an empty text sends nothing", false, L"", false, ""},
        {"a null text sends nothing", true, nullptr, false, ""},
        {"a text too long for the buffer sends nothing", true, tooLong.c_str(), false, ""},
        {"a text that does not convert sends nothing", true, unconvertible, false, ""},
        {"the longest text that fits", false, tooLong.c_str() + 1, true, std::string(kWriteTextBytes - 1, 'A')},
    };
    // Collects what the cases should have put on the wire, to be compared in one read at the end.
    std::string expected;
    for (const auto& c : cases) {
        BOOL sent = c.line ? port.WriteLine(c.text) : port.WriteText(c.text);
        EXPECT_EQ(sent, c.sent ? TRUE : FALSE) << c.legend;
        EXPECT_TRUE(port.IsOpen()) << c.legend;
        expected += c.wire;
    }
    const BYTE none = 0;
    EXPECT_FALSE(port.Write(&none, 0));
    EXPECT_TRUE(port.IsOpen()) << "a write of 0 bytes leaves the port open";
    // Marks the end of the output. A stray byte from a case that should send nothing would stand
    // before it and break the comparison.
    ASSERT_TRUE(port.WriteLine(L"END"));
    EXPECT_EQ(pty.ReadMasterUntil("END\r\n"), expected + "END\r\n");
}

TEST_F(SerialPort, TheEleventhWriteWithoutProgressClosesThePort) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    COMMTIMEOUTS timeouts = SlotTimeouts();
    // A write may take multiplier times bytes plus constant. With 0 and 20 an attempt lasts 20 ms
    // whatever its length; the slot values would give 10 * 9 + 1000 = 1090 ms for these nine
    // bytes, about 12 s for eleven attempts.
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 20;
    ASSERT_TRUE(port.SetTimeouts(&timeouts));
    // Nobody reads the master side, so once it is full a write can place no byte and runs into its
    // time-out.
    pty.FillTowardsMaster();

    auto start = Clock::now();
    EXPECT_FALSE(port.WriteLine(L"$PCSI,1"));
    // Eleven attempts, each waiting out its 20 ms.
    EXPECT_GE(Since(start), 11 * 20ms);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.WriteLine(L"$PCSI,1"));
}

TEST_F(SerialPort, AFailingWriteClosesThePort) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    // With the master gone a write reports an error instead of timing out, and that too closes the
    // port.
    pty.CloseMaster();
    EXPECT_FALSE(port.WriteLine(L"$PCSI,1"));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPort, ReadsReportWhatArrivedAndNothingWhenClosed) {
    BYTE buffer[16];
    // A value other than 0 shows that the failing read sets the count itself.
    DWORD count = 99;
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
    BYTE byte = 0;
    EXPECT_FALSE(port.ReadByte(&byte));

    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    // Comes before any input is sent, so the refused call cannot take bytes that the later reads
    // expect.
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, nullptr));
    Send("$CRMSS,27");
    // Takes one byte off the line and leaves the other eight for the Read that follows.
    ASSERT_TRUE(port.ReadByte(&byte));
    EXPECT_EQ(byte, '$');
    ASSERT_TRUE(port.Read(buffer, sizeof buffer, &count));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "CRMSS,27");
}

TEST_F(SerialPort, DiscardInputDropsAtMostSixBuffersOfPendingInput) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    // MAXDWORD with two zeros makes a read return at once with whatever is there, so no time-out
    // plays a part in the count.
    COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 10, 1000};
    ASSERT_TRUE(port.SetTimeouts(&atOnce));
    // That is 3172 bytes. Six buffers of 512 take 3072, which leaves the 100 checked next, and the
    // second discard takes those.
    Send(std::string(6 * 512 + 100, 'x'));
    port.DiscardInput();
    EXPECT_EQ(pty.SlavePending(), 100u);
    port.DiscardInput();
    EXPECT_EQ(pty.SlavePending(), 0u);
    // Input that arrives after a discard is still delivered.
    Send("$");
    BYTE byte = 0;
    ASSERT_TRUE(port.ReadByte(&byte));
    EXPECT_EQ(byte, '$');

    port.Close();
    port.DiscardInput();  // a closed port: returns at once
}

// Under the port slots' time-outs (a read waits 3 s and more for bytes that
// do not come) the discard takes what is pending and never waits for more.
TEST_F(SerialPort, DiscardInputNeverWaitsForInputThatIsNotThere) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    COMMTIMEOUTS slotTimeouts{1, 1, 3000, 10, 1000};
    ASSERT_TRUE(port.SetTimeouts(&slotTimeouts));
    // 700 bytes fill one buffer of 512 and part of a second with 188, so the discard meets a
    // buffer it cannot fill as well as an empty line.
    for (std::size_t pending : {std::size_t{0}, std::size_t{700}}) {
        if (pending > 0) Send(std::string(pending, 'x'));
        const auto begin = std::chrono::steady_clock::now();
        port.DiscardInput();
        // 1.5 s is half of the 3 s a read waits for missing bytes, so a single waiting read would
        // exceed it.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500)) << pending;
        EXPECT_EQ(pty.SlavePending(), 0u) << pending;
    }
}

TEST_F(SerialPort, ClosingFromAnotherThreadWakesABlockedReadAtOnce) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    std::atomic<int> readerId{0};
    std::atomic<bool> done{false};
    // Not atomic, so it may be looked at only after join, which orders the reader's write before
    // the check.
    BOOL result = TRUE;
    std::thread reader([&] {
        readerId = CurrentThreadId();
        BYTE byte;
        result = port.ReadByte(&byte);  // waits up to 3 s for a byte
        done = true;
    });
    // Waits until the reader sleeps inside its read. Closing earlier would merely test a read on a
    // closed port.
    ASSERT_TRUE(WaitUntil([&] { return readerId != 0 && ThreadIsSleeping(readerId); }));
    auto start = Clock::now();
    EXPECT_TRUE(port.Close());
    // The limit lies below the 3 s read time-out, so a read that ends by itself does not pass for
    // one that was woken.
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 2000ms));
    reader.join();
    EXPECT_LT(Since(start), 2000ms);
    EXPECT_FALSE(result);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPort, TheFarEndClosingMakesReadsFailWithoutWaiting) {
    ASSERT_TRUE(OpenReceiverPort(port, L"COM1:"));
    pty.CloseMaster();
    auto start = Clock::now();
    BYTE buffer[16];
    DWORD count = 0;
    // If the reads waited out their time-outs, the ten would take 30 s; the limit of 2 s is less
    // than even one of them.
    for (int read = 0; read < 10; ++read) EXPECT_FALSE(port.Read(buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_LT(Since(start), 2000ms) << "ten reads, each with a 3 s time-out";
}

TEST_F(SerialPort, DestroyingAnOpenPortLetsTheDeviceGo) {
    auto owned = std::make_unique<kvCSerialPort>(L"COM1:", 4800, 0, 8, 0, kReadWrite);
    ASSERT_TRUE(OpenReceiverPort(*owned, L"COM1:"));
    // No Close was called, so it is the destructor that must release the device.
    owned.reset();
    EXPECT_TRUE(PortIsFree(L"COM1:"));
}

}  // namespace
