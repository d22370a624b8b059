#pragma once
// The desktop window of the sheet: the pages as tabs, each laid out by Qt's
// layouts from its template's plan (page_plan.h) in the desktop's font, OK
// and Cancel below, and the model's message boxes as window-modal boxes
// above it. It opens at its natural size within the screen, may be made
// larger, and a page too big for the screen scrolls. It only shows the state
// it is given (Show) and hands what the user does to its sink.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include "gui/control_widgets.h"

namespace gui {

struct WindowLook {
    QIcon icon;
};

class SheetWindow final : public QWidget {
public:
    SheetWindow(WindowLook look, InputSink sink);
    ~SheetWindow() override;

    // Shows the state; iconText: the text the desktop shows for the window
    // when it is minimised (the program's main window title).
    void Show(const UiState& state, const std::wstring& iconText);
    // Whether the state is the sheet's end, to be shown without a window.
    static bool Leaving(const UiState& state);
    // Opens a drop-down's list (the keyboard's Alt-Down).
    void OpenList(ControlId control);

    const BaseUnits& Units() const { return units; }
    QTabWidget* Tabs() const { return tabs; }
    QPushButton* OkButton() const { return ok; }
    QPushButton* CancelButton() const { return cancel; }
    // The widget of a page's control, by its place in the template; nullptr
    // until the page was first shown.
    QWidget* ControlWidget(int page, std::size_t index) const;
    QWidget* ControlWidget(ControlId control) const;
    // The top message box; nullptr for none.
    QMessageBox* TopMessageBox() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct PageWidgets {
        QWidget* page = nullptr;
        std::vector<QWidget*> controls;
        std::vector<ControlState> shown;
        std::vector<std::pair<QLabel*, QWidget*>> labels;  // a label and what it names
        std::vector<std::pair<QGroupBox*, QWidget*>> titled;  // a group's title names a list in it
    };

    void Build(const UiState& state);
    void MakePage(PageWidgets& widgets, const PageState& page);
    void ShowPage(PageWidgets& widgets, const PageState& page);
    // Grows the window to its natural size within the screen.
    void FitContents();
    void ShowMessageBoxes(const UiState& state);
    void ShowFocus(const UiState& state);

    InputSink sink;
    BaseUnits units;
    QTabWidget* tabs = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    std::vector<PageWidgets> pages;
    std::vector<std::unique_ptr<QMessageBox>> boxes;
    bool built = false;
};

}  // namespace gui
