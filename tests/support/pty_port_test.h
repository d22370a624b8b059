#pragma once
// A test with its own prefix and a pty linked into it as "COM1:".
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_prefix.h"

class PtyPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Valid());
        ASSERT_TRUE(pty.LinkAsPort(1));
    }
    // Sends bytes from the far end and waits until the line holds them.
    void Send(const std::string& bytes) {
        ASSERT_TRUE(pty.WriteMaster(bytes));
        ASSERT_TRUE(WaitUntil([&] { return pty.SlavePending() >= bytes.size(); }));
    }

    TempPrefix prefix;
    PtyPair pty;
};
