// The desktop-window tests' main: one QApplication on this thread, on Qt's
// offscreen platform unless the caller chose another.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "platform/kernel/text.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    InitTextLocale();
    return RUN_ALL_TESTS();
}
