#include "gui/control_widgets.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "gui/logo_widget.h"

namespace gui {
namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }

// A check box whose text wraps within its rectangle, as a multi-line check
// box does: the box at the left, centred on the first line, the words
// beside it, and the whole rectangle takes the click.
class WrappingCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    static constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QStyleOptionButton box = option;
        box.rect = indicator;
        box.rect.moveTop((height() - indicator.height()) / 2);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
        const int textLeft = indicator.right() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this) + 1;
        const QRect textRect(textLeft, 0, width() - textLeft, height());
        painter.drawItemText(textRect, kTextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = style()->itemTextRect(fontMetrics(), textRect, kTextFlags, isEnabled(), text());
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

QWidget* MakeButton(const ControlState& control, QWidget* page, const InputSink& sink) {
    QAbstractButton* button = nullptr;
    switch (control.kind) {
        case ControlKind::CheckBox:
            button = control.multiline ? new WrappingCheckBox(page) : new QCheckBox(page);
            break;
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(page);
            radio->setAutoExclusive(false);  // the model unchecks the group
            button = radio;
            break;
        }
        default: {
            auto* push = new QPushButton(page);
            push->setAutoDefault(false);
            button = push;
            break;
        }
    }
    const ControlId id = control.id;
    QObject::connect(button, &QAbstractButton::clicked, button, [sink, id] { sink({Input::Kind::Click, Key::None, 0, id, -1}); });
    return button;
}

QWidget* MakeDropDown(const ControlState& control, QWidget* page, const InputSink& sink) {
    const ControlId id = control.id;
    auto* list = new DropDownList(page, [sink, id] { sink({Input::Kind::ListOpened, Key::None, 0, id, -1}); });
    list->setInsertPolicy(QComboBox::NoInsert);  // the model's items, in the model's order
    QObject::connect(list, &QComboBox::activated, list,
                     [sink, id](int index) { sink({Input::Kind::ChooseItem, Key::None, 0, id, index}); });
    return list;
}

}  // namespace

DropDownList::DropDownList(QWidget* parent, std::function<void()> opened)
    : QComboBox(parent), opened(std::move(opened)) {}

void DropDownList::showPopup() {
    if (opened) opened();
    QComboBox::showPopup();
}

QWidget* MakeControlWidget(const ControlState& control, QWidget* page, const BaseUnits& units, const InputSink& sink) {
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: return MakeButton(control, page, sink);
        case ControlKind::DropDownList: return MakeDropDown(control, page, sink);
        case ControlKind::GroupBox: return new QGroupBox(page);
        case ControlKind::Bitmap: return new LogoWidget(ToQt(control.text), page);
        default: {
            auto* label = new QLabel(page);
            label->setTextFormat(Qt::PlainText);
            // Words wrap where the template leaves room for a second line.
            label->setWordWrap(PixelsDown(units, control.cy) >= 2 * label->fontMetrics().height());
            label->setAlignment(Qt::AlignTop | (control.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
            return label;
        }
    }
}

void UpdateControlWidget(QWidget* widget, const ControlState& control, const ControlState* before) {
    auto changed = [&](auto member) { return !before || before->*member != control.*member; };
    if (changed(&ControlState::enabled)) widget->setEnabled(control.enabled);
    if (auto* list = dynamic_cast<QComboBox*>(widget)) {
        const QSignalBlocker quiet(list);
        if (changed(&ControlState::items)) {
            list->clear();
            for (const std::wstring& item : control.items) list->addItem(ToQt(item));
        }
        if (list->currentIndex() != control.selection) list->setCurrentIndex(control.selection);
        return;
    }
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        if (changed(&ControlState::text)) button->setText(ToQt(control.text));
        // Set back every time: a click may have toggled the widget itself.
        if (button->isCheckable() && button->isChecked() != control.checked) button->setChecked(control.checked);
        return;
    }
    if (!changed(&ControlState::text)) return;
    if (auto* label = dynamic_cast<QLabel*>(widget)) label->setText(ToQt(control.text));
    else if (auto* group = dynamic_cast<QGroupBox*>(widget)) group->setTitle(ToQt(control.text));
}

PixelRect ControlRect(const QWidget* widget, const ControlState& control, const BaseUnits& units, int pageWidth) {
    PixelRect rect = ToPixels(units, control.x, control.y, control.cx, control.cy);
    if (control.kind == ControlKind::DropDownList) return ClosedDropDown(rect, widget->sizeHint().height());
    if (control.kind == ControlKind::Static && !WrapsText(widget)) {
        // A one-line text runs on to the right rather than being cut, as far
        // as the page goes.
        const int textWidth = widget->fontMetrics().horizontalAdvance(ToQt(control.text)) + 1;
        rect.width = std::max(rect.width, std::min(textWidth, pageWidth - rect.x));
    }
    return rect;
}

bool WrapsText(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && label->wordWrap();
}

}  // namespace gui
