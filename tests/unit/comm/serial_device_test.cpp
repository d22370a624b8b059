// The serial device layer over real pseudo-terminals: opening and its
// failures, exclusive use, line settings, time-outs, and closing or losing
// the device while a read waits.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/comm/serial_device.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pty_port_test.h"
#include "tests/support/temp_prefix.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// A failed open gives INVALID_HANDLE_VALUE, not null, so callers compare against that value.
HANDLE OpenPort(const wchar_t* name, DWORD access = kReadWrite) {
    return CreateFileW(name, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes a handle at the end of a scope unless the test closed it first.
class PortHandle {
public:
    explicit PortHandle(HANDLE handle) : handle(handle) {}
    ~PortHandle() { Close(); }
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;
    HANDLE Get() const { return handle; }
    bool Valid() const { return handle != INVALID_HANDLE_VALUE; }
    // The member is marked invalid before CloseHandle runs, so a later Close or the destructor
    // cannot close the same handle twice. With nothing left to close it returns FALSE.
    BOOL Close() {
        if (!Valid()) return FALSE;
        HANDLE closing = handle;
        handle = INVALID_HANDLE_VALUE;
        return CloseHandle(closing);
    }

private:
    HANDLE handle;
};

// The cast drops fractions of a millisecond: 49.9 ms counts as 49 ms, so a check for at least 50
// ms passes only once the full time has gone by.
std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class SerialDevice : public PtyPortTest {};

TEST_F(SerialDevice, OpenFailuresGiveTheirReason) {
    const std::string root = prefix.Path();
    WriteFileText(root + "/plain.txt", "not a device");
    // Ports 6, 7 and 8 get links that exist but lead to nothing, to a plain file and to a
    // directory. Port 5 gets no link, which makes it the "no such port" row.
    ASSERT_TRUE(LinkPort(6, root + "/nowhere"));
    ASSERT_TRUE(LinkPort(7, root + "/plain.txt"));
    ASSERT_TRUE(LinkPort(8, root));
    struct Case {
        const char* legend;
        const wchar_t* name;
        DWORD error;
        const char* logged;
    } cases[] = {
        {"another device kind", L"LPT1:", ERROR_INVALID_PARAMETER, "cannot open LPT1: not a port name"},
        {"port number out of range", L"COM10:", ERROR_INVALID_PARAMETER, "cannot open COM10: not a port name"},
        {"no link for the port", L"COM5:", ERROR_FILE_NOT_FOUND, "no such port"},
        {"link to nothing", L"COM6:", ERROR_FILE_NOT_FOUND, "dangling link to "},
        {"link to a regular file", L"COM7:", ERROR_INVALID_PARAMETER, "not a character device"},
        {"link to a directory", L"COM8:", ERROR_INVALID_PARAMETER, "not a serial device"},
    };
    for (const auto& c : cases) {
        // Clearing the last error keeps a code left by the previous row from satisfying the check
        // below; several rows expect the same one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(OpenPort(c.name), INVALID_HANDLE_VALUE) << c.legend;
        EXPECT_EQ(GetLastError(), c.error) << c.legend;
        EXPECT_NE(prefix.DebugLog().find(c.logged), std::string::npos) << c.legend << "\n" << prefix.DebugLog();
    }
}

TEST_F(SerialDevice, SecondOpenOfAHeldPortFailsUntilItIsClosed) {
    PortHandle first(OpenPort(L"COM1:"));
    ASSERT_TRUE(first.Valid());
    // The held port is asked for in lower case and with every access used here, even 0, so neither
    // spelling nor a query-only open gets around exclusive use. A braced list in a range-for needs
    // one element type, hence DWORD{0} and not a plain 0.
    for (DWORD access : {kReadWrite, GENERIC_READ, GENERIC_WRITE, DWORD{0}}) {
        EXPECT_EQ(OpenPort(L"com1:", access), INVALID_HANDLE_VALUE) << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << access;
    }
    EXPECT_NE(prefix.DebugLog().find("port is busy"), std::string::npos);
    ASSERT_TRUE(first.Close());
    PortHandle again(OpenPort(L"COM1:"));
    EXPECT_TRUE(again.Valid());
}

TEST_F(SerialDevice, LineSettingsReachTheLineInRawMode) {
    struct Case {
        const char* legend;
        DWORD baud;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        speed_t speed;
        tcflag_t framing;  // CSIZE, parity and stop-bit flags the line should show
    } cases[] = {
        // A pseudo-terminal runs 8 data bits without parity whatever it is
        // told; the other framings are checked on termios records alone.
        {"4800 8N1", 4800, 8, NOPARITY, ONESTOPBIT, B4800, CS8},
        {"19200 8N2", 19200, 8, NOPARITY, TWOSTOPBITS, B19200, CS8 | CSTOPB},
        {"115200 8N1", 115200, 8, NOPARITY, ONESTOPBIT, B115200, CS8},
    };
    // One handle serves all rows, so each row starts from the settings of the one before. Going
    // from 19200 8N2 to 115200 8N1, for example, must clear CSTOPB again.
    PortHandle port(OpenPort(L"COM1:"));
    ASSERT_TRUE(port.Valid());
    for (const auto& c : cases) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port.Get(), &dcb)) << c.legend;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        dcb.fOutxCtsFlow = 1;  // asked for, but the line always runs without flow control
        dcb.fOutX = 1;
        ASSERT_TRUE(SetCommState(port.Get(), &dcb)) << c.legend;

        termios line{};
        // The line is read through the pseudo-terminal's own descriptor and not through the port
        // handle, so the checks see what reached the device and not what the port layer reports
        // about itself.
        ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &line), 0);
        EXPECT_EQ(cfgetospeed(&line), c.speed) << c.legend;
        EXPECT_EQ(cfgetispeed(&line), c.speed) << c.legend;
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.framing) << c.legend;
        // CLOCAL makes the line ignore modem status signals and CREAD turns the receiver on;
        // without CREAD no input would arrive.
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD}) << c.legend;
        EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << c.legend;
        EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << c.legend;
        EXPECT_EQ(line.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u) << c.legend;
        EXPECT_EQ(line.c_oflag & OPOST, 0u) << c.legend;

        DCB readBack{};
        ASSERT_TRUE(GetCommState(port.Get(), &readBack));
        EXPECT_EQ(readBack.BaudRate, c.baud) << c.legend;
        EXPECT_EQ(readBack.ByteSize, c.byteSize) << c.legend;
        EXPECT_EQ(readBack.Parity, c.parity) << c.legend;
        EXPECT_EQ(readBack.StopBits, c.stopBits) << c.legend;
        // A request for flow control does not make SetCommState fail. It is dropped, and the state
        // read back shows the flags as 0, so a caller can find out what it really got.
        EXPECT_EQ(readBack.fOutxCtsFlow, 0u) << c.legend;
        EXPECT_EQ(readBack.fOutX, 0u) << c.legend;
    }
}

TEST_F(SerialDevice, SettingsTheLineCannotTakeAreRefusedAndLeaveItAlone) {
    struct Case {
        const char* legend;
        DWORD baud;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
    } cases[] = {
        {"baud not offered", 12345, 8, NOPARITY, ONESTOPBIT},
        {"nine data bits", 4800, 9, NOPARITY, ONESTOPBIT},
        {"unknown parity code", 4800, 8, 7, ONESTOPBIT},
        {"unknown stop-bit code", 4800, 8, NOPARITY, 3},
        {"1.5 stop bits with 8 data bits", 4800, 8, NOPARITY, ONE5STOPBITS},
        {"parity, which a pseudo-terminal drops", 4800, 7, EVENPARITY, ONESTOPBIT},
    };
    PortHandle port(OpenPort(L"COM1:"));
    ASSERT_TRUE(port.Valid());
    // The record is taken once, before the first row. Every refused row is compared with it, so a
    // change that one row left behind would also show in the rows after it.
    termios before{};
    ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &before), 0);
    for (const auto& c : cases) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port.Get(), &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        EXPECT_FALSE(SetCommState(port.Get(), &dcb)) << c.legend;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.legend;
        termios after{};
        ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &after), 0);
        EXPECT_EQ(after.c_cflag, before.c_cflag) << c.legend;
    }
}

TEST_F(SerialDevice, ADeviceThatIsNoTerminalOpensButTakesNoLineSettings) {
    // /dev/null is a character device, so it passes the open check that turns away plain files and
    // directories, but it has no terminal attributes to read or set.
    ASSERT_TRUE(LinkPort(2, "/dev/null"));
    PortHandle port(OpenPort(L"COM2:"));
    ASSERT_TRUE(port.Valid());
    DCB dcb{};
    EXPECT_FALSE(GetCommState(port.Get(), &dcb));
    dcb.BaudRate = 4800;
    EXPECT_FALSE(SetCommState(port.Get(), &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SerialDevice, AccessSelectsWhatTheHandleMayDoAndOpeningTouchesNoSetting) {
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &cooked), 0);
    // Echo, line mode and 9600 baud are put on the line before any open. They must still be there
    // after all four rows, which shows that opening, setting time-outs, reading and writing leave
    // the line as it was; raw mode comes with SetCommState.
    cooked.c_lflag |= ECHO | ICANON;
    cfsetspeed(&cooked, B9600);
    ASSERT_EQ(tcsetattr(pty.SlaveDescriptor(), TCSANOW, &cooked), 0);

    struct Case {
        const char* legend;
        DWORD access;
        bool reads;
        bool writes;
    } cases[] = {
        {"read only", GENERIC_READ, true, false},
        {"write only", GENERIC_WRITE, false, true},
        {"read and write", kReadWrite, true, true},
        {"query only", 0, false, false},
    };
    // The first three values make a read return at once with whatever is there, so the rows that
    // may read succeed with 0 bytes on the quiet line. The last one gives writes up to 1000 ms.
    COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 1000};
    for (const auto& c : cases) {
        PortHandle port(OpenPort(L"COM1:", c.access));
        ASSERT_TRUE(port.Valid()) << c.legend;
        ASSERT_TRUE(SetCommTimeouts(port.Get(), &atOnce));
        BYTE byte = 'x';
        // The count starts at a value that no one-byte read can give, so the 0 below must have
        // been stored by the call, also when access is denied.
        DWORD count = 99;
        EXPECT_EQ(ReadFile(port.Get(), &byte, 1, &count, nullptr), c.reads ? TRUE : FALSE) << c.legend;
        EXPECT_EQ(count, 0u) << c.legend;
        if (!c.reads) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.legend;
        }
        EXPECT_EQ(WriteFile(port.Get(), &byte, 1, &count, nullptr), c.writes ? TRUE : FALSE) << c.legend;
        EXPECT_EQ(count, c.writes ? 1u : 0u) << c.legend;
        if (c.writes) {
            // Reading the byte at the far end proves that it was really sent, and also takes it
            // off the line before the next row.
            EXPECT_EQ(pty.ReadMaster(1), "x") << c.legend;
        }
    }
    termios after{};
    ASSERT_EQ(tcgetattr(pty.SlaveDescriptor(), &after), 0);
    EXPECT_EQ(cfgetospeed(&after), speed_t{B9600});
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});
}

TEST_F(SerialDevice, ReadsReturnAsTheirTimeoutsSay) {
    struct Case {
        const char* legend;
        COMMTIMEOUTS timeouts;
        std::string sent;  // on the line before the read starts
        DWORD asked;
        std::string expected;
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds below;
    } cases[] = {
        {"a burst ends after the interval gap", {50, 0, 8000, 0, 0}, "abc", 64, "abc", 0ms, 4000ms},
        {"silence ends after multiplier x bytes + constant", {50, 10, 300, 0, 0}, "", 10, "", 400ms, 4000ms},
        {"a full buffer returns at once", {0, 0, 8000, 0, 0}, "abcdef", 4, "abcd", 0ms, 4000ms},
        {"interval MAXDWORD, no totals: what is there, at once", {MAXDWORD, 0, 0, 0, 0}, "xy", 64, "xy", 0ms,
         4000ms},
        {"interval MAXDWORD, no totals, nothing there", {MAXDWORD, 0, 0, 0, 0}, "", 64, "", 0ms, 4000ms},
        {"first bytes end the read", {MAXDWORD, MAXDWORD, 8000, 0, 0}, "xy", 64, "xy", 0ms, 4000ms},
        {"no first byte within the constant", {MAXDWORD, MAXDWORD, 200, 0, 0}, "", 64, "", 200ms, 4000ms},
    };
    for (auto& c : cases) {
        PortHandle port(OpenPort(L"COM1:"));
        ASSERT_TRUE(port.Valid()) << c.legend;
        ASSERT_TRUE(SetCommTimeouts(port.Get(), &c.timeouts));
        Send(c.sent);
        char buffer[64] = {};
        DWORD count = 0;
        auto start = Clock::now();
        // Running out of time is no failure: the read returns TRUE with the bytes it has, possibly
        // none, so callers must look at the count.
        EXPECT_TRUE(ReadFile(port.Get(), buffer, c.asked, &count, nullptr)) << c.legend;
        auto took = Since(start);
        EXPECT_EQ(std::string(buffer, count), c.expected) << c.legend;
        EXPECT_GE(took, c.atLeast) << c.legend;
        EXPECT_LT(took, c.below) << c.legend;
        // Leave the line empty for the next case.
        COMMTIMEOUTS drain{MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(port.Get(), &drain));
        // The row that asks for 4 of 6 bytes leaves "ef" behind, which this read takes. The drain
        // time-outs keep it from waiting when the line is already empty.
        ASSERT_TRUE(ReadFile(port.Get(), buffer, sizeof buffer, &count, nullptr));
    }
}

TEST_F(SerialDevice, AWriteWithNoRoomReportsZeroBytesAfterItsTimeout) {
    PortHandle port(OpenPort(L"COM1:"));
    ASSERT_TRUE(port.Valid());
    COMMTIMEOUTS timeouts{0, 0, 0, 0, 50};
    ASSERT_TRUE(SetCommTimeouts(port.Get(), &timeouts));
    pty.FillTowardsMaster();
    const char block[100] = {};
    DWORD written = 99;
    auto start = Clock::now();
    // The limit is 100 x 0 + 50 ms. As with reads, a time-out counts as success, so only the count
    // tells the caller that nothing was written.
    ASSERT_TRUE(WriteFile(port.Get(), block, sizeof block, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_GE(Since(start), 50ms);
}

// A one-byte ReadFile on a thread of its own, for tests that end it from outside.
struct BlockedRead {
    explicit BlockedRead(HANDLE handle)
        : reader([this, handle] {
              // The id is stored before the read starts, so the test can watch this thread while
              // it is stuck in ReadFile.
              readerId = CurrentThreadId();
              BYTE byte;
              DWORD count;
              BOOL read = ReadFile(handle, &byte, 1, &count, nullptr);
              // The last error is fetched on the thread that made the call and before the lock is
              // taken, so nothing in between can replace it.
              DWORD lastError = GetLastError();
              std::lock_guard lock(mutex);
              result = read;
              error = lastError;
              done = true;
          }) {}
    // The join waits for the read to end, so the handle needs a finite read time-out. If a test
    // stops early, this object goes before the port declared above it, and the destructor then
    // waits until that time-out ends the read.
    ~BlockedRead() { reader.join(); }
    // True once the thread sleeps inside the read.
    bool WaitUntilBlocked() {
        // An id of 0 means that the thread has not started yet, so its state is not asked for
        // until the id is there.
        return WaitUntil([&] { return readerId != 0 && ThreadIsSleeping(readerId); });
    }
    // Tests read `result` and `error` without the lock, which is sound only after this has
    // returned true: the thread stores both under the mutex before it sets `done`.
    bool WaitUntilDone(std::chrono::milliseconds timeout) {
        return WaitUntil([&] {
            std::lock_guard lock(mutex);
            return done;
        }, timeout);
    }

    std::atomic<int> readerId{0};
    std::mutex mutex;
    bool done = false;
    BOOL result = TRUE;
    DWORD error = 0;
    // Members are initialized in the order they are declared, so the thread has to stay last.
    // Declared earlier, it could use the mutex and the result fields before they exist.
    std::thread reader;
};

TEST_F(SerialDevice, ClosingWakesAReadBlockedOnAnotherThreadAtOnce) {
    PortHandle port(OpenPort(L"COM1:"));
    ASSERT_TRUE(port.Valid());
    // Left alone, the read would wait 8 s. The 4 s limit below can therefore be met only if the
    // close ends it.
    COMMTIMEOUTS timeouts{0, 0, 8000, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port.Get(), &timeouts));
    BlockedRead read(port.Get());
    ASSERT_TRUE(read.WaitUntilBlocked());
    auto start = Clock::now();
    ASSERT_TRUE(port.Close());
    // The port is free for the next open as soon as the close returns.
    PortHandle reopened(OpenPort(L"COM1:"));
    EXPECT_TRUE(reopened.Valid());
    EXPECT_TRUE(read.WaitUntilDone(4000ms));
    EXPECT_LT(Since(start), 4000ms);
    EXPECT_FALSE(read.result);
    EXPECT_EQ(read.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(SerialDevice, TheFarEndClosingFailsReadsAndWritesAtOnce) {
    PortHandle port(OpenPort(L"COM1:"));
    ASSERT_TRUE(port.Valid());
    COMMTIMEOUTS timeouts{0, 0, 8000, 0, 8000};
    ASSERT_TRUE(SetCommTimeouts(port.Get(), &timeouts));
    BlockedRead read(port.Get());
    ASSERT_TRUE(read.WaitUntilBlocked());
    auto start = Clock::now();
    pty.CloseMaster();
    EXPECT_TRUE(read.WaitUntilDone(4000ms));
    EXPECT_FALSE(read.result);

    // Every later call fails at once as well: nothing waits out the 8 s.
    BYTE bytes[16];
    DWORD count = 0;
    // Repeating the calls shows that the loss is lasting and not reported just once. A single call
    // that waited out its 8 s would already break the 4 s limit after the loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(ReadFile(port.Get(), bytes, sizeof bytes, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
        EXPECT_FALSE(WriteFile(port.Get(), "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    }
    EXPECT_LT(Since(start), 4000ms);
}

TEST_F(SerialDevice, CallsOnAClosedHandleFail) {
    // A plain HANDLE is used because PortHandle forgets its value on Close, and this test needs
    // the old value to pass to the calls below.
    HANDLE port = OpenPort(L"COM1:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(port));
    BYTE byte;
    DWORD count;
    DCB dcb{};
    EXPECT_FALSE(ReadFile(port, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(port, &byte, 1, &count, nullptr));
    EXPECT_FALSE(GetCommState(port, &dcb));
    EXPECT_FALSE(CloseHandle(port));
}

}  // namespace
