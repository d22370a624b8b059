#pragma once
// The Qt widgets that stand for the templates' controls, made from a
// control's state and brought up to date from it. The model owns every
// state: a widget that changes itself on a click (a check box toggling) is
// set back to what the model says at the next update.
#include <functional>

#include <QComboBox>
#include <QWidget>

#include "gui/dialog_layout.h"
#include "gui/input_mapper.h"

namespace gui {

using InputSink = std::function<void(const Input&)>;

// Makes the widget for control on page (its parent), wired to send the
// user's clicks and choices to sink.
QWidget* MakeControlWidget(const ControlState& control, QWidget* page, const BaseUnits& units, const InputSink& sink);
// Brings the widget to the control's state; before is what it showed last
// (nullptr the first time).
void UpdateControlWidget(QWidget* widget, const ControlState& control, const ControlState* before);
// A drop-down list that says when its list opens, so the model's focus
// follows a click on it; closed, it cuts a text too long for its box with an
// ellipsis and shows it whole as its tooltip; open, its items are whole.
class DropDownList final : public QComboBox {
public:
    DropDownList(QWidget* parent, std::function<void()> opened);
    void showPopup() override;
    // What the closed box shows of the selected item.
    QString ShownText() const;
    void ShowWholeTextAsTip();
    // Where the closed box's text goes, in its own pixels.
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> opened;
};

}  // namespace gui
