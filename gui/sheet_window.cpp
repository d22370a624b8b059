#include "gui/sheet_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "gui/accessible_names.h"
#include "gui/page_plan.h"

namespace gui {
namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }

Input Simple(Input::Kind kind) { return Input{kind, Key::None, 0, 0, -1}; }

// A page in the window: as big as its contents ask (no cap, unlike a plain
// scroll area's), scrolling only where the window is made smaller.
class PageScroller final : public QScrollArea {
public:
    explicit PageScroller(QWidget* page) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        setWidget(page);
    }
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

Qt::Alignment AlignmentOf(CellAlignment alignment) {
    switch (alignment) {
        case CellAlignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case CellAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case CellAlignment::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
        case CellAlignment::Fill: break;
    }
    return Qt::AlignVCenter;
}

// What a label names is named by it, for a screen reader: its text without
// the colon.
QString NameFrom(const QString& label) {
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name;
}

}  // namespace

SheetWindow::SheetWindow(WindowLook look, InputSink sink) : sink(std::move(sink)) {
    InstallAccessibleNames();
    const QFontMetrics metrics(font());
    units = BaseUnitsOf(metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters)), metrics.height());
    if (!look.icon.isNull()) setWindowIcon(look.icon);

    tabs = new QTabWidget(this);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    ok = new QPushButton(QStringLiteral("OK"), this);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {ok, cancel}) {
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
    }
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { this->sink(Simple(Input::Kind::Ok)); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->sink(Simple(Input::Kind::Cancel)); });
    connect(tabs->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) this->sink(Input{Input::Kind::ClickTab, Key::None, 0, 0, index});
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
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
        widget->setFocusPolicy(Qt::ClickFocus);
        tabs->addTab(new PageScroller(widget), ToQt(page.title));
        pages.push_back({widget, {}, {}, {}, {}});
    }
    built = true;
}

void SheetWindow::MakePage(PageWidgets& widgets, const PageState& page) {
    for (const ControlState& control : page.controls) {
        QWidget* widget = MakeControlWidget(control, widgets.page, units, sink);
        widget->setObjectName(QStringLiteral("control-%1").arg(control.templateId));
        widgets.controls.push_back(widget);
    }
    const PagePlan plan = PlanPage(page.controls, page.cx);
    for (const PlannedGrid& planned : plan.grids) {
        QWidget* holder = planned.group < 0 ? widgets.page : widgets.controls[static_cast<std::size_t>(planned.group)];
        auto* grid = new QGridLayout(holder);
        for (const PlannedCell& cell : planned.cells) {
            // A plot fills its cell both ways.
            const bool plot = page.controls[cell.control].kind == ControlKind::Plot;
            grid->addWidget(widgets.controls[cell.control], cell.row, cell.column, 1, cell.columnSpan,
                            plot ? Qt::Alignment() : AlignmentOf(cell.alignment));
        }
        if (planned.indentUnits > 0) grid->setColumnMinimumWidth(0, PixelsAcross(units, planned.indentUnits));
        grid->setColumnStretch(planned.stretchColumn, 1);
        // The page keeps its arrangement at the top when the window grows;
        // a plot takes the room instead.
        int growingRow = planned.rows;
        for (const PlannedCell& cell : planned.cells)
            if (page.controls[cell.control].kind == ControlKind::Plot) growingRow = cell.row;
        if (planned.group < 0 || growingRow != planned.rows) grid->setRowStretch(growingRow, 1);
    }
    for (const PlannedLabel& planned : plan.labels) {
        auto* label = qobject_cast<QLabel*>(widgets.controls[planned.label]);
        QWidget* named = widgets.controls[planned.control];
        if (!label) continue;
        label->setBuddy(named);
        MarkNamedField(named);
        widgets.labels.push_back({label, named});
    }
    for (const PlannedLabel& planned : plan.titled)
        if (auto* group = qobject_cast<QGroupBox*>(widgets.controls[planned.label])) {
            MarkNamedField(widgets.controls[planned.control]);
            widgets.titled.push_back({group, widgets.controls[planned.control]});
        }
}

void SheetWindow::ShowPage(PageWidgets& widgets, const PageState& page) {
    if (!page.created) return;
    const bool first = widgets.controls.empty();
    if (first) MakePage(widgets, page);
    for (std::size_t i = 0; i < page.controls.size() && i < widgets.controls.size(); ++i) {
        const ControlState* before = i < widgets.shown.size() ? &widgets.shown[i] : nullptr;
        UpdateControlWidget(widgets.controls[i], page.controls[i], before);
    }
    // A label looks as enabled as what it names, and names it.
    for (auto& [label, named] : widgets.labels) {
        label->setEnabled(named->isEnabled());
        const QString name = NameFrom(label->text());
        if (named->accessibleName() != name) named->setAccessibleName(name);
    }
    for (auto& [group, named] : widgets.titled)
        if (named->accessibleName() != group->title()) named->setAccessibleName(group->title());
    if (first)
        for (QWidget* widget : widgets.controls) widget->show();
    widgets.shown = page.controls;
}

void SheetWindow::FitContents() {
    // A page sits in its scroller's viewport, which has no layout to pass a
    // change of the page's size on: the scrollers are told here.
    for (int i = 0; i < tabs->count(); ++i) tabs->widget(i)->updateGeometry();
    tabs->updateGeometry();
    QSize natural = sizeHint();
    // Room for the caption in the title bar, as far as the font tells.
    natural.setWidth(std::max(natural.width(), fontMetrics().horizontalAdvance(windowTitle()) + 6 * fontMetrics().height()));
    if (const QScreen* shown = screen()) {
        // Where the screen is too small one way, the page scrolls that way:
        // room for the scroll bar the other way, so that one is not needed too.
        // The frame the window manager adds is part of what must fit.
        const QSize room = shown->availableGeometry().size() - (frameGeometry().size() - geometry().size());
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const bool tooTall = natural.height() > room.height(), tooWide = natural.width() > room.width();
        if (tooTall) natural.rwidth() += scrollBar;
        if (tooWide) natural.rheight() += scrollBar;
        natural = natural.boundedTo(room);
    }
    setMinimumSize(minimumSizeHint().boundedTo(natural));
    const QSize grown = size().expandedTo(natural);
    if (!isVisible() || grown != size()) resize(isVisible() ? grown : natural);
}

void SheetWindow::ShowFocus(const UiState& state) {
    const PageState* page = ActivePage(state);
    if (!page || state.activePage >= static_cast<int>(pages.size())) return;
    const PageWidgets& widgets = pages[static_cast<std::size_t>(state.activePage)];
    QWidget* target = widgets.page;
    switch (state.sheetStop) {
        case SheetStop::Ok: target = ok; break;
        case SheetStop::Cancel: target = cancel; break;
        case SheetStop::Tabs: target = tabs->tabBar(); break;
        case SheetStop::Page:
            for (std::size_t i = 0; i < page->controls.size() && i < widgets.controls.size(); ++i)
                if (page->controls[i].focused) target = widgets.controls[i];
            break;
    }
    // The style draws the focus where the keyboard moves it: keys move it
    // here, and the model's focus is always the keyboard's.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!target->hasFocus()) target->setFocus(Qt::TabFocusReason);
}

void SheetWindow::ShowMessageBoxes(const UiState& state) {
    const bool hadBoxes = !boxes.empty();
    while (boxes.size() > state.messageBoxes.size()) boxes.pop_back();
    // The keyboard goes back to the sheet once its last box is answered.
    if (hadBoxes && boxes.empty() && isVisible()) activateWindow();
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
        FitContents();
        if (!isVisible()) {
            show();
            activateWindow();  // as a dialog opens: with the keyboard
        }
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
