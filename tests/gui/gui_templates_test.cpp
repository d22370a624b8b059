// Every control of the three templates is in the window, as the widget of
// its kind, showing the model's text, at its rectangle converted from
// dialog units with the dialog font's base units.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include "gui/logo_widget.h"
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

// Dialog units to pixels, worked out here from the font alone: a quarter of
// the average letter width across, an eighth of the height down, rounded.
struct Converter {
    int baseX, baseY;
    explicit Converter(const kvSDialogTemplate& dialog) {
        QFont font(QString::fromWCharArray(dialog.fontName));
        font.setPointSize(dialog.fontSize);
        QFontMetrics metrics(font);
        int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX = (letters / 26 + 1) / 2;
        baseY = metrics.height();
    }
    int X(int units) const { return (units * baseX + 2) / 4; }
    int Y(int units) const { return (units * baseY + 4) / 8; }
};

// A picture with more than one colour in it.
bool Drawn(QWidget* widget) {
    QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

class Templates : public GuiProgram {
protected:
    void CheckPage(int page) {
        const kvSDialogTemplate& dialog = *kPageTemplates[page];
        const Converter units(dialog);
        const gui::UiState state = gui::ReadUiState();
        ASSERT_EQ(state.pages[page].controls.size(), dialog.controlCount);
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

            const QRect rect = widget->geometry();
            EXPECT_EQ(rect.x(), units.X(control.x));
            EXPECT_EQ(rect.y(), units.Y(control.y));
            if (control.kind == kvEControlKind::DropDownList) {
                // Closed it is one line high; open, its list fills the template height.
                EXPECT_EQ(rect.width(), units.X(control.cx));
                EXPECT_EQ(rect.height(), widget->sizeHint().height());
                EXPECT_LT(rect.height(), units.Y(control.cy));
                auto* list = qobject_cast<QComboBox*>(widget);
                EXPECT_EQ(list->maxVisibleItems(),
                          std::max(1, (units.Y(control.cy) - rect.height()) / list->fontMetrics().height()));
            } else if (control.kind == kvEControlKind::Static && !qobject_cast<QLabel*>(widget)->wordWrap()) {
                // A one-line text never narrower than its rectangle.
                EXPECT_GE(rect.width(), units.X(control.cx));
                EXPECT_EQ(rect.height(), units.Y(control.cy));
            } else {
                EXPECT_EQ(rect.width(), units.X(control.cx));
                EXPECT_EQ(rect.height(), units.Y(control.cy));
            }
        }
        const QWidget* pageWidget = Window().Tabs()->widget(page);
        EXPECT_EQ(pageWidget->width(), units.X(dialog.cx));
        EXPECT_EQ(pageWidget->height(), units.Y(dialog.cy));
    }
};

TEST_F(Templates, EveryControlAtItsConvertedRectangle) {
    Run([&] {
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); }));
        for (int page : {kConfigurePage, kTunePage, kStatusPage}) {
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
            ASSERT_EQ(tabs->count(), 3);
            EXPECT_EQ(tabs->tabText(0), "Configure");
            EXPECT_EQ(tabs->tabText(1), "Tune");
            EXPECT_EQ(tabs->tabText(2), "Status");
            // OK and Cancel, and no Apply.
            QList<QPushButton*> buttons;
            for (QPushButton* button : Window().findChildren<QPushButton*>())
                if (!tabs->isAncestorOf(button)) buttons.push_back(button);
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(Window().OkButton()->text(), "OK");
            EXPECT_EQ(Window().CancelButton()->text(), "Cancel");
        }));
    });
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
