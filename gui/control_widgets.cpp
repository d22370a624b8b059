/*
 * Builds Qt widgets from the model's ControlState records and keeps them in step with it.
 * MakeControlWidget creates the widget, mostly without its content; UpdateControlWidget then fills
 * it in, writing everything when there is no earlier state. What the user does travels the other
 * way, as an Input carrying the control's id to the sink, and the next update sets the widget to
 * whatever the model decided.
 */
#include "gui/control_widgets.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "gui/logo_widget.h"
#include "gui/plot_chart.h"

namespace gui {
namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }

QWidget* MakeButton(const ControlState& control, QWidget* page, const InputSink& sink) {
    QAbstractButton* button = nullptr;
    switch (control.kind) {
        case ControlKind::CheckBox:
            button = new QCheckBox(page);
            break;
        case ControlKind::RadioButton: {
            // Left exclusive, so it is a radio button to the desktop's
            // screen reader too; the model unchecks the group (below).
            button = new QRadioButton(page);
            break;
        }
        default: {
            auto* push = new QPushButton(page);
            // Inside a QDialog a push button is auto-default unless told otherwise, and Enter
            // would press it whenever it has the focus.
            push->setAutoDefault(false);
            button = push;
            break;
        }
    }
    // The id and the sink are captured by value, so the handler does not depend on the
    // ControlState outliving this call.
    const ControlId id = control.id;
    // clicked is not emitted by setChecked, so the state written back by UpdateControlWidget does
    // not return to the model as a new click. The -1 stands where a list would give its item
    // index.
    QObject::connect(button, &QAbstractButton::clicked, button, [sink, id] { sink({Input::Kind::Click, Key::None, 0, id, -1}); });
    return button;
}

QWidget* MakeDropDown(const ControlState& control, QWidget* page, const BaseUnits& units, const InputSink& sink) {
    const ControlId id = control.id;
    auto* list = new DropDownList(page, [sink, id] { sink({Input::Kind::ListOpened, Key::None, 0, id, -1}); });
    list->setInsertPolicy(QComboBox::NoInsert);  // the model's items, in the model's order
    // As wide as the template's box in the desktop's font (a dialog unit
    // across is a quarter of an average character), not as the longest item.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A width of 100 dialog units gives 25 characters; anything under 4 would give 0 and is raised
    // to 1.
    list->setMinimumContentsLength(std::max(1, control.cx / 4));
    const PixelRect open = ToPixels(units, control.x, control.y, control.cx, control.cy);
    list->setMaxVisibleItems(VisibleListItems(open, list->sizeHint().height(), list->fontMetrics().height()));
    // activated comes only from the user's choice, even of the item already current, and not from
    // setCurrentIndex in an update.
    QObject::connect(list, &QComboBox::activated, list,
                     [sink, id](int index) { sink({Input::Kind::ChooseItem, Key::None, 0, id, index}); });
    return list;
}

}  // namespace

DropDownList::DropDownList(QWidget* parent, std::function<void()> opened)
    : QComboBox(parent), opened(std::move(opened)) {
    // Items in the open list are never cut; showPopup makes the list wide enough for them.
    view()->setTextElideMode(Qt::ElideNone);
}

void DropDownList::showPopup() {
    // Called before the width is measured, so that items changed by the callback are counted.
    if (opened) opened();
    // The open list shows every item whole, however narrow the box.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With a widest item of 180 pixels, a scroll bar of 16 and a frame of 1, the list is at least
    // 198 wide.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + scrollBar + 2 * view()->frameWidth());
    QComboBox::showPopup();
}

// The style decides how much of the box the arrow and frame take, so the room for text is asked of
// it rather than computed.
QRect DropDownList::TextRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString DropDownList::ShownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextRect().width());
}

// Draws frame and text separately so that only the style option's copy of the text is shortened.
// currentText() stays whole for the tooltip and for screen readers.
void DropDownList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Cut with an ellipsis where it is too long; its tooltip is whole.
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void DropDownList::ShowWholeTextAsTip() {
    // Setting a tooltip sends a change event even for the same text, hence the comparison.
    if (toolTip() != currentText()) setToolTip(currentText());
}

// Each widget gets the page as its parent, and callers need not delete it.
QWidget* MakeControlWidget(const ControlState& control, QWidget* page, const BaseUnits& units, const InputSink& sink) {
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: return MakeButton(control, page, sink);
        case ControlKind::DropDownList: return MakeDropDown(control, page, units, sink);
        case ControlKind::GroupBox: return new QGroupBox(page);
        case ControlKind::Plot: {
            auto* chart = new PlotChart(page);
            // The box is scaled by 8/5 below: 200 by 100 pixels becomes 320 by 160.
            const PixelRect rect = ToPixels(units, control.x, control.y, control.cx, control.cy);
            // Larger than the template's box: a chart's axes and legend need the room.
            chart->SetNaturalSize(QSize(rect.width, rect.height) * 8 / 5);
            return chart;
        }
        case ControlKind::Bitmap: {
            auto* logo = new LogoWidget(ToQt(control.text), page);
            const PixelRect rect = ToPixels(units, control.x, control.y, control.cx, control.cy);
            logo->SetNaturalSize(QSize(rect.width, rect.height));
            return logo;
        }
        default: {
            auto* label = new QLabel(page);
            // Keeps text that happens to look like markup from being rendered as HTML.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignVCenter | (control.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
            return label;
        }
    }
}

void UpdateControlWidget(QWidget* widget, const ControlState& control, const ControlState* before) {
    // Compares one member of the old and new state; with no old state everything counts as
    // changed.
    auto changed = [&](auto member) { return !before || before->*member != control.*member; };
    // Comes before the branches because each of them returns.
    if (changed(&ControlState::enabled)) widget->setEnabled(control.enabled);
    if (auto* chart = dynamic_cast<PlotChart*>(widget)) {
        if (control.plot && changed(&ControlState::plot)) chart->SetData(*control.plot);
        return;
    }
    if (auto* list = dynamic_cast<QComboBox*>(widget)) {
        // Refilling and selecting would otherwise announce index changes nobody made; signals
        // resume when this leaves scope.
        const QSignalBlocker quiet(list);
        if (changed(&ControlState::items)) {
            list->clear();
            for (const std::wstring& item : control.items) list->addItem(ToQt(item));
        }
        // Compared with the widget, not the earlier state: refilling makes Qt select item 0, and
        // the user may have moved the selection. A selection of -1 shows none.
        if (list->currentIndex() != control.selection) list->setCurrentIndex(control.selection);
        if (auto* dropDown = dynamic_cast<DropDownList*>(list)) dropDown->ShowWholeTextAsTip();
        return;
    }
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        if (changed(&ControlState::text)) button->setText(ToQt(control.text));
        // Set back every time: a click may have toggled the widget itself.
        if (button->isCheckable() && button->isChecked() != control.checked) {
            // An exclusive radio button would not take an uncheck.
            const bool exclusive = button->autoExclusive();
            // While this is off, checking one radio button does not uncheck its neighbours, so
            // each button of the group needs its own update from the model.
            button->setAutoExclusive(false);
            button->setChecked(control.checked);
            button->setAutoExclusive(exclusive);
        }
        return;
    }
    if (!changed(&ControlState::text)) return;
    if (auto* label = dynamic_cast<QLabel*>(widget)) label->setText(ToQt(control.text));
    else if (auto* group = dynamic_cast<QGroupBox*>(widget)) group->setTitle(ToQt(control.text));
}

}  // namespace gui
