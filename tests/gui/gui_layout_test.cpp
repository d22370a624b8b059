// The window laid out: every control of the three templates is in it, as
// the widget of its kind, showing the model's text; at 8, 11 and 16 points
// (and 8 at scale 2, run apart) no two controls overlap, nothing is cut,
// every text fits or is elided with its whole text as tooltip, and the
// window fits the screen (1024 x 768 at 8 and 11 points). The keyboard:
// every Tab shows, Tab goes round the controls, OK, Cancel and the tabs, a
// radio group is one stop. Screen readers get radio buttons and named lists.
#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "gui/control_widgets.h"
#include "gui/logo_widget.h"
#include "gui/plot_chart.h"
#include "gui/ui_state.h"
#include "tests/gui/gui_fixture.h"

namespace {

// What the widget of each kind of control must be.
bool IsWidgetOfKind(QWidget* widget, kvEControlKind kind) {
    switch (kind) {
        case kvEControlKind::Static: return qobject_cast<QLabel*>(widget) != nullptr;
        case kvEControlKind::PushButton:
        case kvEControlKind::DefaultPushButton: return qobject_cast<QPushButton*>(widget) != nullptr;
        case kvEControlKind::CheckBox: return qobject_cast<QCheckBox*>(widget) != nullptr;
        case kvEControlKind::RadioButton: return qobject_cast<QRadioButton*>(widget) != nullptr;
        case kvEControlKind::GroupBox: return qobject_cast<QGroupBox*>(widget) != nullptr;
        case kvEControlKind::DropDownList: return qobject_cast<QComboBox*>(widget) != nullptr;
        case kvEControlKind::Bitmap: return dynamic_cast<gui::LogoWidget*>(widget) != nullptr;
        case kvEControlKind::Plot: return dynamic_cast<gui::PlotChart*>(widget) != nullptr;
        default: return false;
    }
}

QString ShownText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
    return {};
}

// A picture with more than one colour in it.
bool Drawn(QWidget* widget) {
    QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

// Where a widget is in the window.
QRect InWindow(QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

// What a text widget needs to show all of its text.
bool TextFits(QWidget* widget) {
    if (auto* list = dynamic_cast<gui::DropDownList*>(widget))
        return list->ShownText() == list->currentText() ||
               (list->ShownText().endsWith(QChar(0x2026)) && list->toolTip() == list->currentText());
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->fontMetrics().horizontalAdvance(group->title()) < group->width();
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget))
        return widget->sizeHint().width() <= widget->width() && widget->sizeHint().height() <= widget->height();
    return true;
}

// Where the baseline of a widget's text is, down the window: a label's
// text and a closed list's are both centred in their box.
int Baseline(QWidget* widget) {
    QRect box = widget->contentsRect();
    if (auto* list = dynamic_cast<gui::DropDownList*>(widget)) box = list->TextRect();
    const QFontMetrics metrics = widget->fontMetrics();
    return InWindow(widget).y() + box.y() + (box.height() - metrics.height()) / 2 + metrics.ascent();
}

struct LayoutCase {
    int pointSize;
    bool fitsSmallScreen;  // within 1024 x 768
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.pointSize << " pt"; }

class Layout : public GuiProgram, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override {
        before = QApplication::font();
        QFont font = before;
        font.setPointSize(GetParam().pointSize);
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(before); }

    // natural: the window as it opened (else the user made it larger).
    void CheckPage(int page, bool natural = true) {
        const kvSDialogTemplate& dialog = *kPageTemplates[page];
        const gui::UiState state = gui::ReadUiState();
        ASSERT_EQ(state.pages[page].controls.size(), dialog.controlCount);
        std::vector<QWidget*> widgets{Window().OkButton(), Window().CancelButton(), Window().Tabs()->tabBar()};
        for (std::size_t i = 0; i < dialog.controlCount; ++i) {
            const kvSDialogControl& control = dialog.controls[i];
            const gui::ControlState& model = state.pages[page].controls[i];
            SCOPED_TRACE("page " + std::to_string(page) + ", control " + std::to_string(i) + " (id " +
                         std::to_string(control.id) + ")");
            QWidget* widget = Window().ControlWidget(page, i);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(IsWidgetOfKind(widget, control.kind)) << widget->metaObject()->className();
            EXPECT_TRUE(widget->isVisible());
            if (control.kind == kvEControlKind::Bitmap) EXPECT_TRUE(Drawn(widget));
            else EXPECT_EQ(ShownText(widget).toStdWString(), model.text);
            EXPECT_TRUE(TextFits(widget)) << ShownText(widget).toStdString() << " in " << widget->width() << "x"
                                          << widget->height() << ", needs " << widget->sizeHint().width() << "x"
                                          << widget->sizeHint().height();
            // Whole within what holds it: nothing cut at an edge.
            EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
            if (auto* group = qobject_cast<QGroupBox*>(widget->parentWidget())) {
                EXPECT_TRUE(group->contentsRect().contains(widget->geometry()));
            }
            widgets.push_back(widget);
        }
        // A label sits beside what it names, on the same baseline.
        for (QLabel* label : Window().Tabs()->widget(page)->findChildren<QLabel*>()) {
            if (!label->buddy()) continue;
            EXPECT_LT(InWindow(label).right(), InWindow(label->buddy()).left()) << label->text().toStdString();
            EXPECT_LE(std::abs(Baseline(label) - Baseline(label->buddy())), 1) << label->text().toStdString();
        }
        for (std::size_t a = 0; a < widgets.size(); ++a)
            for (std::size_t b = a + 1; b < widgets.size(); ++b) {
                if (widgets[a]->isAncestorOf(widgets[b]) || widgets[b]->isAncestorOf(widgets[a])) continue;
                EXPECT_FALSE(InWindow(widgets[a]).intersects(InWindow(widgets[b])))
                    << widgets[a]->objectName().toStdString() << " " << ShownText(widgets[a]).toStdString()
                    << " overlaps " << widgets[b]->objectName().toStdString() << " "
                    << ShownText(widgets[b]).toStdString();
            }
        if (!natural) return;
        // The window shows the page whole where the screen has room.
        const QSize screen = Window().screen()->availableGeometry().size();
        EXPECT_LE(Window().frameGeometry().width(), screen.width());
        EXPECT_LE(Window().frameGeometry().height(), screen.height());
        if (GetParam().fitsSmallScreen) {
            EXPECT_LE(Window().width(), 1024);
            EXPECT_LE(Window().height(), 768);
            auto* scroller = qobject_cast<QScrollArea*>(Window().Tabs()->currentWidget());
            ASSERT_NE(scroller, nullptr);
            // A scroll bar would hide part of the page at its natural size.
            const QSize page = scroller->widget()->sizeHint(), shown = scroller->viewport()->size();
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible())
                << "page " << page.width() << " wide in " << shown.width();
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible())
                << "page " << page.height() << " high in " << shown.height();
        }
    }

    QFont before;
};

// Where each control of the page is, as a point.
std::vector<QPoint> Centres(gui::SheetWindow& window, int page) {
    std::vector<QPoint> centres;
    for (std::size_t i = 0; i < kPageTemplates[page]->controlCount; ++i)
        centres.push_back(InWindow(window.ControlWidget(page, i)).center());
    return centres;
}

TEST_P(Layout, NothingOverlapsOrIsCutOnAnyPage) {
    Run([&] {
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); }));
        for (int page : {kConfigurePage, kTunePage, kStatusPage, kHistoryPage}) {
            ASSERT_TRUE(OnGui([&] { ClickTab(page); }));
            ASSERT_TRUE(WaitFor([&] { return PageShown(page); }));
            ASSERT_TRUE(OnGui([&] { CheckPage(page); }));
        }
        ASSERT_TRUE(OnGui([&] {
            // The sheet's caption on the window; the main window's title for
            // the desktop to show it by.
            EXPECT_EQ(Window().windowTitle(), "Korvex Beacon Configuration");
            EXPECT_EQ(Window().windowIconText(), "Terrabel Beacon Configuration");
            QTabWidget* tabs = Window().Tabs();
            ASSERT_EQ(tabs->count(), 4);
            EXPECT_EQ(tabs->tabText(0), "Configure");
            EXPECT_EQ(tabs->tabText(1), "Tune");
            EXPECT_EQ(tabs->tabText(2), "Status");
            EXPECT_EQ(tabs->tabText(3), "History");
            // OK and Cancel, and no Apply.
            QList<QPushButton*> buttons;
            for (QPushButton* button : Window().findChildren<QPushButton*>())
                if (!tabs->isAncestorOf(button)) buttons.push_back(button);
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(Window().OkButton()->text(), "OK");
            EXPECT_EQ(Window().CancelButton()->text(), "Cancel");
        }));
        // Made larger, the Tune page keeps its arrangement: what was left of,
        // or above, another control still is.
        std::vector<QPoint> before, after;
        ASSERT_TRUE(OnGui([&] { ClickTab(kTunePage); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kTunePage); }));
        ASSERT_TRUE(OnGui([&] {
            before = Centres(Window(), kTunePage);
            Window().resize(Window().size() + QSize(120, 90));
        }));
        ASSERT_TRUE(WaitFor([&] { return Centres(Window(), kTunePage) != before; }));
        ASSERT_TRUE(OnGui([&] {
            after = Centres(Window(), kTunePage);
            CheckPage(kTunePage, false);
        }));
        auto sign = [](int value) { return (value > 2) - (value < -2); };
        for (std::size_t a = 0; a < before.size(); ++a)
            for (std::size_t b = 0; b < before.size(); ++b) {
                const int down = sign(before[b].y() - before[a].y()), across = sign(before[b].x() - before[a].x());
                if (down != 0) {
                    EXPECT_EQ(down, sign(after[b].y() - after[a].y())) << a << " above " << b;
                } else if (across != 0) {
                    EXPECT_EQ(across, sign(after[b].x() - after[a].x())) << a << " left of " << b;
                }
            }
    });
    EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(PointSizes, Layout,
                         ::testing::Values(LayoutCase{8, true}, LayoutCase{11, true}, LayoutCase{16, false}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::to_string(info.param.pointSize) + "pt";
                         });

class Keyboard : public GuiProgram {
protected:
    // Presses key; the focus widget after it, and whether the window looks
    // different than before.
    std::pair<QWidget*, bool> Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QImage before;
        EXPECT_TRUE(OnGui([&] {
            before = Window().grab().toImage();
            QTest::keyClick(&Window(), key, modifiers);
        }));
        QWidget* focus = nullptr;
        bool changed = false;
        EXPECT_TRUE(WaitFor([&] {
            focus = QApplication::focusWidget();
            changed = Window().grab().toImage() != before;
            return changed;
        }, std::chrono::seconds(5)));
        return {focus, changed};
    }

    // Tab from the focus until it is back; every press must show. The
    // stops, the one it started on first.
    std::vector<QWidget*> Ring() {
        QWidget* start = nullptr;
        EXPECT_TRUE(OnGui([&] { start = QApplication::focusWidget(); }));
        std::vector<QWidget*> ring{start};
        for (int i = 0; i < 20; ++i) {
            auto [focus, changed] = Press(Qt::Key_Tab);
            EXPECT_TRUE(changed) << "Tab " << i + 1 << " did not show";
            if (focus == start) break;
            ring.push_back(focus);
        }
        return ring;
    }

    // Shift-Tab walks the same ring back, every press showing.
    void RingBackwards(const std::vector<QWidget*>& ring) {
        std::vector<QWidget*> back;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            auto [focus, changed] = Press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_TRUE(changed) << "Shift-Tab " << i + 1 << " did not show";
            back.push_back(focus);
        }
        EXPECT_EQ(back, std::vector<QWidget*>(ring.rbegin(), ring.rend()));
    }

    // Every enabled control of the page that takes the keyboard, in template
    // order, then OK, Cancel and the tab strip; from where the ring starts.
    std::vector<QWidget*> EnabledStops(int page, QWidget* start) {
        std::vector<QWidget*> stops;
        const kvSDialogTemplate& dialog = *kPageTemplates[page];
        for (std::size_t i = 0; i < dialog.controlCount; ++i) {
            QWidget* widget = Window().ControlWidget(page, i);
            const bool takesKeys = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget);
            if (takesKeys && widget->isEnabled()) stops.push_back(widget);
        }
        stops.insert(stops.end(), {Window().OkButton(), Window().CancelButton(), Window().Tabs()->tabBar()});
        auto at = std::find(stops.begin(), stops.end(), start);
        if (at != stops.end()) std::rotate(stops.begin(), at, stops.end());
        return stops;
    }
};

// On the Tune page: from the radio group through the lists and Tune to OK,
// Cancel and the tab strip and round again, each step visible; Shift-Tab
// walks the same ring back.
TEST_F(Keyboard, TabGoesRoundControlsOkCancelAndTabsVisibly) {
    StartSimulator();
    Run([&] {
        ASSERT_NO_FATAL_FAILURE(OpenPort());
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Tab, Qt::ControlModifier); }));
        ASSERT_TRUE(WaitFor([&] { return PageShown(kTunePage); }));
        ASSERT_TRUE(OnGui([&] { Click(kTunePage, IDC_TUNE_BY_SITE); }));
        ASSERT_TRUE(WaitFor([&] { return Control(kTunePage, IDC_REGION_LIST)->isEnabled(); }));
        const std::vector<QWidget*> ring = Ring();
        std::vector<QWidget*> expected;
        ASSERT_TRUE(OnGui([&] {
            // The enabled controls after the group (the frequency lists are
            // off while tuning by site), then the sheet's own stops.
            expected = {Control(kTunePage, IDC_TUNE_BY_SITE),  Control(kTunePage, IDC_REGION_LIST),
                        Control(kTunePage, IDC_COUNTRY_LIST),  Control(kTunePage, IDC_BEACON_LIST),
                        Control(kTunePage, IDC_TUNE),          Window().OkButton(),
                        Window().CancelButton(),               Window().Tabs()->tabBar()};
        }));
        EXPECT_EQ(ring, expected);
        int radios = 0;
        for (QWidget* widget : ring) radios += qobject_cast<QRadioButton*>(widget) != nullptr;
        EXPECT_EQ(radios, 1) << "a radio group is one Tab stop";
        ASSERT_NO_FATAL_FAILURE(RingBackwards(ring));
        // Arrows move within the group: Up from "Tune by Site:" checks the one before.
        ASSERT_TRUE(OnGui([&] { QTest::keyClick(&Window(), Qt::Key_Up); }));
        EXPECT_TRUE(WaitFor([&] { return qobject_cast<QRadioButton*>(Control(kTunePage, IDC_TUNE_BY_FREQUENCY))->isChecked(); }));
    });
    EXPECT_EQ(exitCode, 0);
}

// On the Configure page (the check box, the buttons and the list) and on the
// Status page (nothing of its own to press) Tab goes round every enabled
// control, OK, Cancel and the tabs, each step visible, and back.
TEST_F(Keyboard, TabReachesEveryEnabledControlOnConfigureAndStatus) {
    StartSimulator();
    Run([&] {
        ASSERT_NO_FATAL_FAILURE(OpenPort());
        for (int page : {kConfigurePage, kStatusPage}) {
            SCOPED_TRACE("page " + std::to_string(page));
            ASSERT_TRUE(OnGui([&] { ClickTab(page); }));
            ASSERT_TRUE(WaitFor([&] { return PageShown(page); }));
            // From the tab strip the click left the focus on, into the ring.
            ASSERT_TRUE(Press(Qt::Key_Tab).second);
            const std::vector<QWidget*> ring = Ring();
            std::vector<QWidget*> expected;
            ASSERT_TRUE(OnGui([&] { expected = EnabledStops(page, ring.front()); }));
            EXPECT_EQ(ring, expected);
            EXPECT_GE(ring.size(), page == kConfigurePage ? 7u : 3u);
            ASSERT_NO_FATAL_FAILURE(RingBackwards(ring));
        }
    });
    EXPECT_EQ(exitCode, 0);
}

// Radio buttons are radio buttons to a screen reader; lists and fields are
// named by their labels, and a label looks as disabled as its list.
TEST_F(Keyboard, ScreenReadersGetRolesAndNames) {
    Run([&] {
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); }));
        for (int page : {kTunePage, kStatusPage}) {
            ASSERT_TRUE(OnGui([&] { ClickTab(page); }));
            ASSERT_TRUE(WaitFor([&] { return PageShown(page); }));
        }
        ASSERT_TRUE(OnGui([&] {
            for (int id : {IDC_TUNE_AUTOMATIC, IDC_TUNE_BY_FREQUENCY, IDC_TUNE_BY_SITE})
                EXPECT_EQ(QAccessible::queryAccessibleInterface(Control(kTunePage, id))->role(), QAccessible::RadioButton);
            struct Named {
                int page, id;
                const char* name;
            } named[] = {{kTunePage, IDC_FREQUENCY_LIST, "Frequency"}, {kTunePage, IDC_MSK_RATE_LIST, "MSK Rate (bps)"},
                         {kTunePage, IDC_REGION_LIST, "Region"},       {kTunePage, IDC_COUNTRY_LIST, "Country"},
                         {kTunePage, IDC_BEACON_LIST, "Beacon"},       {kStatusPage, IDC_SITE, "Site"},
                         {kStatusPage, IDC_LOCKED, "Locked"},          {kStatusPage, IDC_SIGNAL_TO_NOISE, "Signal to Noise Ratio"}};
            for (const Named& n : named) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(n.page, n.id));
                ASSERT_NE(accessible, nullptr);
                EXPECT_EQ(accessible->text(QAccessible::Name), n.name) << n.id;
                // What it shows is its value.
                EXPECT_EQ(accessible->text(QAccessible::Value), TextOf(n.page, n.id)) << n.id;
            }
            // A list without a label of its own: its group's title (the
            // second group has none while one port serves both ways). The
            // port list shows a port: its name is still its group's.
            EXPECT_FALSE(qobject_cast<QComboBox*>(Control(kConfigurePage, IDC_INPUT_LIST))->currentText().isEmpty());
            for (int id : {IDC_INPUT_LIST, IDC_OUTPUT_LIST}) {
                auto* group = qobject_cast<QGroupBox*>(Control(kConfigurePage, id)->parentWidget());
                ASSERT_NE(group, nullptr);
                if (id == IDC_INPUT_LIST) {
                    EXPECT_EQ(group->title(), "Input and Output Port");
                }
                EXPECT_EQ(QAccessible::queryAccessibleInterface(Control(kConfigurePage, id))->text(QAccessible::Name),
                          group->title());
            }
            // The frequency lists are off while another tune mode is chosen;
            // so are their labels.
            const bool listOn = Control(kTunePage, IDC_FREQUENCY_LIST)->isEnabled();
            QLabel* label = nullptr;
            for (QLabel* each : Window().Tabs()->widget(kTunePage)->findChildren<QLabel*>())
                if (each->buddy() == Control(kTunePage, IDC_FREQUENCY_LIST)) label = each;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), "Frequency:");
            EXPECT_EQ(label->isEnabled(), listOn);
        }));
    });
    EXPECT_EQ(exitCode, 0);
}

// A closed list too narrow for its item cuts it with an ellipsis and shows it
// whole as its tooltip; its open list shows every item whole.
TEST(DropDownList, ElidesClosedAndShowsWholeOpen) {
    QWidget page;
    gui::DropDownList list(&page, nullptr);
    list.addItems({"Republic of Estonia", "Latvia"});
    list.setCurrentIndex(0);
    list.ShowWholeTextAsTip();
    list.setFixedWidth(list.fontMetrics().horizontalAdvance("Republic") + 40);
    page.show();
    EXPECT_TRUE(list.ShownText().endsWith(QChar(0x2026))) << list.ShownText().toStdString();
    EXPECT_LT(list.ShownText().size(), QString("Republic of Estonia").size());
    EXPECT_EQ(list.toolTip(), "Republic of Estonia");
    list.showPopup();
    EXPECT_GE(list.view()->width(), list.fontMetrics().horizontalAdvance("Republic of Estonia"));
    EXPECT_EQ(list.view()->textElideMode(), Qt::ElideNone);
    list.hidePopup();
}

}  // namespace
