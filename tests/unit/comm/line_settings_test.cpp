// The DCB <-> termios mapping on termios records, for the framings a
// pseudo-terminal cannot carry (it always runs 8 data bits, no parity).
#include <gtest/gtest.h>

#include "platform/comm/line_settings.h"

namespace {

// Each row goes from a DCB to termios and back, so a mapping that is wrong in one direction shows
// up even when the other is right. No device is opened; both functions work on records in memory.
TEST(LineSettings, FramingMapsBothWays) {
    struct Case {
        const char* legend;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        tcflag_t framing;
    } cases[] = {
        {"8N1", 8, NOPARITY, ONESTOPBIT, CS8},
        {"7E1", 7, EVENPARITY, ONESTOPBIT, CS7 | PARENB},
        {"7O2", 7, ODDPARITY, TWOSTOPBITS, CS7 | PARENB | PARODD | CSTOPB},
        {"8M1", 8, MARKPARITY, ONESTOPBIT, CS8 | PARENB | PARODD | CMSPAR},
        {"8S1", 8, SPACEPARITY, ONESTOPBIT, CS8 | PARENB | CMSPAR},
        {"5N1.5", 5, NOPARITY, ONE5STOPBITS, CS5 | CSTOPB},
        {"6N2", 6, NOPARITY, TWOSTOPBITS, CS6 | CSTOPB},
    };
    for (const auto& c : cases) {
        DCB dcb{};
        dcb.BaudRate = 4800;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        dcb.fParity = c.parity != NOPARITY;
        termios settings{};
        // The flags that the mapping has to clear are set beforehand. On a zeroed record the
        // checks for raw mode and no flow control would pass without any work done.
        settings.c_iflag = ICRNL | IXON;
        settings.c_lflag = ECHO | ICANON;
        settings.c_cflag = CRTSCTS;
        ASSERT_TRUE(ApplyDcbToTermios(dcb, &settings)) << c.legend;
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.framing) << c.legend;
        EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u) << c.legend;
        EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u) << c.legend;
        EXPECT_EQ(settings.c_iflag & INPCK, c.parity != NOPARITY ? tcflag_t{INPCK} : 0u) << c.legend;
        EXPECT_EQ(settings.c_lflag & (ECHO | ICANON), 0u) << c.legend;
        EXPECT_EQ(cfgetospeed(&settings), speed_t{B4800}) << c.legend;

        DCB back{};
        DcbFromTermios(settings, &back);
        EXPECT_EQ(back.BaudRate, 4800u) << c.legend;
        EXPECT_EQ(back.ByteSize, c.byteSize) << c.legend;
        EXPECT_EQ(back.Parity, c.parity) << c.legend;
        // CSTOPB stands for both 1.5 and 2 stop bits, so the way back depends on the data size
        // too: CS5 with CSTOPB gives ONE5STOPBITS, CS6 with CSTOPB gives TWOSTOPBITS.
        EXPECT_EQ(back.StopBits, c.stopBits) << c.legend;
        EXPECT_EQ(back.fParity, c.parity != NOPARITY ? 1u : 0u) << c.legend;
    }
}

}  // namespace
