#include "gui/sheet_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace gui {
namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }

Input Simple(Input::Kind kind) { return Input{kind, Key::None, 0, 0, -1}; }

}  // namespace

SheetWindow::SheetWindow(WindowLook look, InputSink sink) : sink(std::move(sink)) {
    QFont font(ToQt(look.fontFamily));
    font.setPointSize(look.fontPointSize);
    setFont(font);
    const QFontMetrics metrics(font);
    units = BaseUnitsOf(metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters)), metrics.height());
    const SheetMetrics sheet = SheetMetricsOf(units);
    if (!look.icon.isNull()) setWindowIcon(look.icon);

    tabs = new QTabWidget(this);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    ok = new QPushButton(QStringLiteral("OK"), this);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {ok, cancel}) {
        button->setFixedSize(sheet.buttonWidth, sheet.buttonHeight);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { this->sink(Simple(Input::Kind::Ok)); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->sink(Simple(Input::Kind::Cancel)); });
    connect(tabs->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) this->sink(Input{Input::Kind::ClickTab, Key::None, 0, 0, index});
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(sheet.buttonGap);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheet.margin, sheet.margin, sheet.margin, sheet.margin);
    layout->setSpacing(sheet.margin);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a sheet keeps its size
}

SheetWindow::~SheetWindow() {
    // Top first: a box is the parent of the one above it.
    while (!boxes.empty()) boxes.pop_back();
}

void SheetWindow::closeEvent(QCloseEvent* event) {
    // Closing the window is Cancel; the model decides when it goes away.
    event->ignore();
    sink(Simple(Input::Kind::CloseWindow));
}

void SheetWindow::Build(const UiState& state) {
    setWindowTitle(ToQt(state.caption));
    for (const PageState& page : state.pages) {
        auto* widget = new QWidget;
        widget->setFixedSize(PixelsAcross(units, page.cx), PixelsDown(units, page.cy));
        widget->setFocusPolicy(Qt::ClickFocus);
        tabs->addTab(widget, ToQt(page.title));
        pages.push_back({widget, {}, {}});
    }
    built = true;
}

void SheetWindow::ShowPage(PageWidgets& widgets, const PageState& page) {
    if (!page.created) return;
    if (widgets.controls.empty()) {
        for (const ControlState& control : page.controls) {
            QWidget* widget = MakeControlWidget(control, widgets.page, units, sink);
            widget->setObjectName(QStringLiteral("control-%1").arg(control.templateId));
            widgets.controls.push_back(widget);
        }
        // Later controls are drawn above earlier ones; group boxes are frames
        // behind whatever they hold.
        for (QWidget* widget : widgets.controls)
            if (qobject_cast<QGroupBox*>(widget)) widget->lower();
    }
    for (std::size_t i = 0; i < page.controls.size() && i < widgets.controls.size(); ++i) {
        const ControlState& control = page.controls[i];
        QWidget* widget = widgets.controls[i];
        const ControlState* before = i < widgets.shown.size() ? &widgets.shown[i] : nullptr;
        UpdateControlWidget(widget, control, before);
        if (!before || before->text != control.text) {
            const PixelRect rect = ControlRect(widget, control, units, widgets.page->width());
            widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
        }
        if (!before) {
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                const PixelRect open = ToPixels(units, control.x, control.y, control.cx, control.cy);
                list->setMaxVisibleItems(VisibleListItems(open, widget->height(), list->fontMetrics().height()));
            }
            widget->show();
        }
    }
    widgets.shown = page.controls;
}

void SheetWindow::ShowFocus(const UiState& state) {
    const PageState* page = ActivePage(state);
    if (!page || state.activePage >= static_cast<int>(pages.size())) return;
    const PageWidgets& widgets = pages[static_cast<std::size_t>(state.activePage)];
    QWidget* target = widgets.page;
    for (std::size_t i = 0; i < page->controls.size() && i < widgets.controls.size(); ++i)
        if (page->controls[i].focused) target = widgets.controls[i];
    if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
}

void SheetWindow::ShowMessageBoxes(const UiState& state) {
    while (boxes.size() > state.messageBoxes.size()) boxes.pop_back();
    for (std::size_t i = 0; i < state.messageBoxes.size(); ++i) {
        const MessageBoxState& model = state.messageBoxes[i];
        if (i < boxes.size()) {
            boxes[i]->setText(ToQt(model.text));
            continue;
        }
        // Above the box below it, or the window, or (before the sheet) alone.
        QWidget* owner = i > 0 ? boxes[i - 1].get() : (state.hasSheet ? static_cast<QWidget*>(this) : nullptr);
        auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, ToQt(model.caption), ToQt(model.text),
                                                 QMessageBox::Ok, owner);
        box->setFont(font());
        box->setTextFormat(Qt::PlainText);
        if (!windowIcon().isNull()) box->setWindowIcon(windowIcon());
        connect(box.get(), &QMessageBox::finished, this, [this] { sink(Simple(Input::Kind::CloseMessageBox)); });
        box->open();  // window-modal, no nested loop: the model's loop goes on
        boxes.push_back(std::move(box));
    }
}

bool SheetWindow::Leaving(const UiState& state) {
    // The wait cursor of a closing sheet is the receiver's release: OK has
    // saved by then (a failed save shows its box instead), or it is Cancel.
    // The window goes at once; the release ends without it.
    return state.closing && state.busy && state.messageBoxes.empty();
}

void SheetWindow::Show(const UiState& state, const std::wstring& iconText) {
    if (state.hasSheet && !Leaving(state)) {
        if (!built) Build(state);
        for (std::size_t i = 0; i < state.pages.size() && i < pages.size(); ++i) ShowPage(pages[i], state.pages[i]);
        if (state.activePage >= 0 && state.activePage < tabs->count() && tabs->currentIndex() != state.activePage) {
            const QSignalBlocker quiet(tabs);
            tabs->setCurrentIndex(state.activePage);
        }
        if (!iconText.empty() && windowIconText() != ToQt(iconText)) setWindowIconText(ToQt(iconText));
        if (!isVisible()) show();
        ShowFocus(state);
    } else if (isVisible()) {
        hide();
    }
    ShowMessageBoxes(state);
}

void SheetWindow::OpenList(ControlId control) {
    if (auto* list = qobject_cast<QComboBox*>(ControlWidget(control))) list->showPopup();
}

QWidget* SheetWindow::ControlWidget(int page, std::size_t index) const {
    if (page < 0 || page >= static_cast<int>(pages.size())) return nullptr;
    const PageWidgets& widgets = pages[static_cast<std::size_t>(page)];
    return index < widgets.controls.size() ? widgets.controls[index] : nullptr;
}

QWidget* SheetWindow::ControlWidget(ControlId control) const {
    for (const PageWidgets& widgets : pages)
        for (std::size_t i = 0; i < widgets.shown.size() && i < widgets.controls.size(); ++i)
            if (widgets.shown[i].id == control) return widgets.controls[i];
    return nullptr;
}

QMessageBox* SheetWindow::TopMessageBox() const { return boxes.empty() ? nullptr : boxes.back().get(); }

}  // namespace gui
