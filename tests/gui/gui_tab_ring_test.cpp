// Tab in the desktop window goes where it goes on the sheet's home platform:
// round the page's controls, then OK, Cancel and the tab strip (where Left
// and Right change the page), and round again; Shift-Tab the other way.
#include "tests/gui/gui_fixture.h"

namespace {

class DesktopTabRing : public GuiProgram {
protected:
    QWidget* Focused() { return Window().focusWidget(); }
    QWidget* TabStrip() { return Window().Tabs()->tabBar(); }
    bool Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return OnGui([&] { QTest::keyClick(&Window(), key, modifiers); });
    }
    bool FocusOn(const std::function<QWidget*()>& widget) {
        return WaitFor([&] { return Focused() == widget(); });
    }
};

TEST_F(DesktopTabRing, TabReachesOkCancelAndTheTabsAndComesRound) {
    Run([&] {
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); }));
        ASSERT_TRUE(FocusOn([&] { return Control(kConfigurePage, IDC_SAME_PORT); })) << "the page's first control";
        // The page's controls first, however many of them take the focus now.
        bool onOk = false;
        for (int presses = 0; presses < 12 && !onOk; ++presses) {
            ASSERT_TRUE(Press(Qt::Key_Tab));
            // Runs once the key was acted on and the window shows the focus.
            ASSERT_TRUE(OnGui([&] { onOk = Focused() == Window().OkButton(); }));
        }
        ASSERT_TRUE(onOk) << "Tab never reached OK";
        ASSERT_TRUE(Press(Qt::Key_Tab));
        EXPECT_TRUE(FocusOn([&] { return Window().CancelButton(); }));
        ASSERT_TRUE(Press(Qt::Key_Tab));
        EXPECT_TRUE(FocusOn([&] { return TabStrip(); }));
        ASSERT_TRUE(Press(Qt::Key_Right));
        EXPECT_TRUE(WaitFor([&] { return PageShown(kTunePage) && Focused() == TabStrip(); }))
            << "Right on the tabs shows the next page and keeps the focus there";
        // No port is open, so the Tune page has nothing to focus: OK is next.
        ASSERT_TRUE(Press(Qt::Key_Tab));
        EXPECT_TRUE(FocusOn([&] { return Window().OkButton(); }));
        ASSERT_TRUE(Press(Qt::Key_Backtab, Qt::ShiftModifier));
        EXPECT_TRUE(FocusOn([&] { return TabStrip(); }));
        ASSERT_TRUE(Press(Qt::Key_Left));
        EXPECT_TRUE(WaitFor([&] { return PageShown(kConfigurePage) && Focused() == TabStrip(); }));
        ASSERT_TRUE(Press(Qt::Key_Tab));
        EXPECT_TRUE(FocusOn([&] { return Control(kConfigurePage, IDC_SAME_PORT); })) << "round again";
        ASSERT_TRUE(Press(Qt::Key_Backtab, Qt::ShiftModifier));
        EXPECT_TRUE(FocusOn([&] { return TabStrip(); }));
        ASSERT_TRUE(Press(Qt::Key_Backtab, Qt::ShiftModifier));
        EXPECT_TRUE(FocusOn([&] { return Window().CancelButton(); }));
        ASSERT_TRUE(Press(Qt::Key_Space));  // presses Cancel
        EXPECT_TRUE(WaitFor([&] { return !Window().isVisible(); }, std::chrono::seconds(20)) || ended);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Registry().find("TuneMode"), std::string::npos) << "Cancel saves nothing";
}

}  // namespace
