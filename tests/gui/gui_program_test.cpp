// The desktop window end to end: the whole program in this process against
// ostrel-sim on a pty, driven by QTest's key and mouse events on the real
// widgets, checked on the widgets and in registry.reg.
#include <QRegularExpression>

#include <filesystem>

#include "tests/gui/gui_fixture.h"

namespace {

class DesktopWindow : public GuiProgram {
protected:
    // By keys: the radio button, a frequency typed, a rate by arrow, Tune.
    void TuneByFrequency() {
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Tab, Qt::ControlModifier); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kTunePage); }));
        ASSERT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE_BY_FREQUENCY); }));
        ASSERT_TRUE(WaitFor([&] { return Control(kTunePage, IDC_FREQUENCY_LIST)->isEnabled(); }));
        // Focus is on the radio button; the frequency list is next.
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Tab); }));
        ASSERT_TRUE(WaitFor([&] { return Window().focusWidget() == Control(kTunePage, IDC_FREQUENCY_LIST); }));
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), '3'); }));
        ASSERT_TRUE(WaitFor([&] { return TextOf(kTunePage, IDC_FREQUENCY_LIST) == "300.0"; }));
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Tab); }));
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Down); }));
        ASSERT_TRUE(WaitFor([&] { return !TextOf(kTunePage, IDC_MSK_RATE_LIST).isEmpty(); }));
        ASSERT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE); }));
        ASSERT_TRUE(AnswerMessageBox("Beacon Tuned Successfully!"));
    }

    // By mouse: the radio button, region, country and beacon from the lists.
    QString TuneBySite() {
        EXPECT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE_BY_SITE); }));
        EXPECT_TRUE(WaitFor([&] { return Control(kTunePage, IDC_REGION_LIST)->isEnabled(); }));
        EXPECT_TRUE(ChooseWithMouse(kTunePage, IDC_REGION_LIST, "Europe"));
        EXPECT_TRUE(WaitFor([&] { return qobject_cast<QComboBox*>(Control(kTunePage, IDC_COUNTRY_LIST))->count() > 1; }));
        QString country, beacon;
        EXPECT_TRUE(OnGui([&] {
            auto* countries = qobject_cast<QComboBox*>(Control(kTunePage, IDC_COUNTRY_LIST));
            country = countries->itemText(countries->count() - 1);
        }));
        EXPECT_TRUE(ChooseWithMouse(kTunePage, IDC_COUNTRY_LIST, country));
        EXPECT_TRUE(WaitFor([&] {
            auto* beacons = qobject_cast<QComboBox*>(Control(kTunePage, IDC_BEACON_LIST));
            for (int i = 0; i < beacons->count() && beacon.isEmpty(); ++i) beacon = beacons->itemText(i);
            return !beacon.isEmpty();
        }));
        EXPECT_TRUE(ChooseWithMouse(kTunePage, IDC_BEACON_LIST, beacon));
        EXPECT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE); }));
        EXPECT_TRUE(AnswerMessageBox("Beacon Tuned Successfully!"));
        return beacon;
    }
};

TEST_F(DesktopWindow, OpensTunesWatchesAndOkSaves) {
    StartSimulator();
    QString beacon;
    Run([&] {
        ASSERT_NO_FATAL_FAILURE(OpenPort());
        ASSERT_NO_FATAL_FAILURE(TuneByFrequency());
        beacon = TuneBySite();
        ASSERT_FALSE(beacon.isEmpty());

        ASSERT_TRUE(OnGui([&] { ClickTab(kStatusPage); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kStatusPage); }));
        // Live values from the receiver's status replies.
        EXPECT_TRUE(WaitFor([&] { return TextOf(kStatusPage, IDC_SITE).startsWith(beacon.left(20)); }));
        EXPECT_TRUE(WaitFor([&] { return TextOf(kStatusPage, IDC_LOCKED) == "Yes"; }));
        EXPECT_TRUE(WaitFor([&] {
            return QRegularExpression("^\\d+$").match(TextOf(kStatusPage, IDC_SIGNAL_TO_NOISE)).hasMatch() &&
                   TextOf(kStatusPage, IDC_MSK_RATE).endsWith("bps");
        }));
        ASSERT_TRUE(OnGui([&] { QTest::mouseClick(Window().OkButton(), Qt::LeftButton); }));
    });
    EXPECT_EQ(exitCode, 0);
    const std::string registry = Registry();
    EXPECT_NE(registry.find("\"TuneMode\"=dword:00000002"), std::string::npos) << registry;
    EXPECT_NE(registry.find("\"BeaconToDevicePort\"=\"COM1:\""), std::string::npos) << registry;
    EXPECT_NE(registry.find(beacon.toStdString()), std::string::npos) << registry;
}

// A message box at start-up, before the sheet and under the wait cursor of
// the start, takes its click; then the sheet comes.
TEST_F(DesktopWindow, AMessageBoxBeforeTheSheetTakesItsAnswer) {
    // A site file that cannot be read: a folder in its place.
    std::filesystem::create_directories(prefix.Path() + "/Windows/DGPSSites.csv");
    Run([&] {
        ASSERT_TRUE(AnswerMessageBox("Could not open Beacon Site file."));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); }));
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Escape); }));
    });
    EXPECT_EQ(exitCode, 0);
}

// Esc, and the window's close button, end the program as Cancel does.
struct CancelCase {
    const char* legend;
    std::function<void(gui::SheetWindow&)> cancel;
};

void PrintTo(const CancelCase& cancel, std::ostream* out) { *out << cancel.legend; }

class DesktopWindowCancel : public DesktopWindow, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DesktopWindowCancel, SavesNothing) {
    StartSimulator();
    Run([&] {
        ASSERT_NO_FATAL_FAILURE(OpenPort());
        ASSERT_TRUE(OnGui([&] { ClickTab(kTunePage); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kTunePage); }));
        ASSERT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE_BY_SITE); }));
        ASSERT_TRUE(WaitFor([&] { return Control(kTunePage, IDC_REGION_LIST)->isEnabled(); }));
        ASSERT_TRUE(OnGui([&] { GetParam().cancel(Window()); }));
        ASSERT_TRUE(WaitFor([&] { return !Window().isVisible(); }, std::chrono::seconds(20)) || ended);
    });
    EXPECT_EQ(exitCode, 0);
    const std::string registry = Registry();
    EXPECT_EQ(registry.find("TuneMode"), std::string::npos) << registry;
    EXPECT_EQ(registry.find("BeaconToDevicePort"), std::string::npos) << registry;
}

INSTANTIATE_TEST_SUITE_P(
    EscAndClose, DesktopWindowCancel,
    ::testing::Values(CancelCase{"Esc", [](gui::SheetWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
                      CancelCase{"Close", [](gui::SheetWindow& window) { window.close(); }}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.legend); });

}  // namespace
