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
// Where the control goes in pixels: its template rectangle; a drop-down's
// closed box; a one-line text wider than its rectangle as wide as the text,
// within the page.
PixelRect ControlRect(const QWidget* widget, const ControlState& control, const BaseUnits& units, int pageWidth);
// Whether the widget is a text whose words wrap.
bool WrapsText(const QWidget* widget);

// A drop-down list that says when its list opens, so the model's focus
// follows a click on it.
class DropDownList final : public QComboBox {
public:
    DropDownList(QWidget* parent, std::function<void()> opened);
    void showPopup() override;

private:
    std::function<void()> opened;
};

}  // namespace gui
