#pragma once
// What a screen reader is told of the window's lists and fields: named by
// their labels, their text as the value. Qt on Linux names a closed list
// after its current item and a text after itself; these are named as the
// window names them (QWidget::accessibleName).
#include <QWidget>

namespace gui {

// Once per process: lists and fields marked with MarkNamedField are told
// this way from then on.
void InstallAccessibleNames();
// The widget (a drop-down list or a text) is named by its accessible name.
void MarkNamedField(QWidget* widget);

}  // namespace gui
