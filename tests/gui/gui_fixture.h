#pragma once
// What the desktop-window tests share: the whole program in this process,
// its window on Qt's offscreen platform, driven the way a user drives it.
//
// Qt wants its widgets on one thread, and that thread is the program's
// user-interface thread: it runs the program (Run) on the test's main
// thread while the test's script runs on a thread of its own. The script
// touches the window only through OnGui, which runs a function on the Qt
// thread at a moment the frontend waits for the user, so QTest's key and
// mouse events reach the real widgets as a user's would and are acted on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QMessageBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "gui/qt_frontend.h"
#include "program/program_body.h"
#include "res/dialogs.h"
#include "res/resource_ids.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_prefix.h"

enum GuiPage { kConfigurePage = 0, kTunePage = 1, kStatusPage = 2, kHistoryPage = 3 };

// The templates of the pages, in the sheet's order.
inline const kvSDialogTemplate* const kPageTemplates[] = {&kConfigurationDialog, &kTuneDialog, &kStatusDialog,
                                                          &kHistoryDialog};

// A tune blocks the program for two seconds and sanitizer builds are slow.
inline constexpr std::chrono::seconds kGuiTimeout{60};

class GuiProgram : public ::testing::Test {
protected:
    ~GuiProgram() override { *alive = false; }

    // The simulated receiver as COM1: (the catalogue the program ships).
    void StartSimulator(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments{"--port", "COM1:", "--search-seconds", "2"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        sim = std::make_unique<SimProcess>(arguments);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }

    // Runs the program here and script on a thread of its own; returns once
    // both have ended. Should the script stop early (a failed assertion) the
    // program is cancelled, so the test ends instead of hanging.
    void Run(const std::function<void()>& script) {
        frontend = std::make_unique<gui::QtFrontend>(gui::FrontendOptions{{}, program::MainWindowTitle, -1});
        std::thread scripted([&] {
            script();
            // Whatever the script left open: close boxes, then Cancel.
            for (int i = 0; i < 100 && !ended; ++i)
                OnGui([&] { ProgramEnd(); }, std::chrono::seconds(2));
        });
        exitCode = program::RunProgram(*frontend, "ostrel-gui");
        ended = true;
        scripted.join();
    }

    // Runs function on the Qt thread while the frontend awaits the user;
    // false when that did not happen within timeout (the program ended).
    bool OnGui(std::function<void()> function, std::chrono::milliseconds timeout = kGuiTimeout) {
        auto call = std::make_shared<Call>();
        call->function = std::move(function);
        Post(call, alive, frontend.get());
        std::unique_lock lock(call->mutex);
        return call->finished.wait_for(lock, timeout, [&] { return call->done; });
    }

    // Polls condition on the Qt thread until it holds.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kGuiTimeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            bool holds = false;
            if (!OnGui([&] { holds = condition(); }, std::chrono::seconds(5)) && ended) return false;
            if (holds) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // ---- on the Qt thread ----------------------------------------------------

    gui::SheetWindow& Window() { return frontend->Window(); }
    // The widget of control templateId on page; nullptr when it is not there.
    QWidget* Control(int page, int templateId) {
        const kvSDialogTemplate& dialog = *kPageTemplates[page];
        for (std::size_t i = 0; i < dialog.controlCount; ++i)
            if (dialog.controls[i].id == templateId) return Window().ControlWidget(page, i);
        return nullptr;
    }
    QString TextOf(int page, int templateId) {
        QWidget* widget = Control(page, templateId);
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
        if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
        return {};
    }
    void ClickTab(int page) {
        QTabBar* bar = Window().Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }
    void Click(int page, int templateId) { QTest::mouseClick(Control(page, templateId), Qt::LeftButton); }
    // From the script: opens the list with a click, then clicks the item
    // with the text; true once the list shows it.
    bool ChooseWithMouse(int page, int templateId, const QString& text) {
        int interval = 0;
        if (!OnGui([&] {
                QTest::mouseClick(Control(page, templateId), Qt::LeftButton);
                interval = QApplication::doubleClickInterval();
            }) ||
            !WaitFor([&] { return qobject_cast<QComboBox*>(Control(page, templateId))->view()->isVisible(); }))
            return false;
        // An open list ignores a release that comes this soon after the
        // press that opened it (it takes it for the end of that press).
        std::this_thread::sleep_for(std::chrono::milliseconds(interval + 100));
        bool found = false;
        if (!OnGui([&] {
                auto* list = qobject_cast<QComboBox*>(Control(page, templateId));
                const int index = list->findText(text, Qt::MatchFixedString);
                if (!(found = index >= 0)) return;
                QAbstractItemView* view = list->view();
                const QModelIndex item = view->model()->index(index, 0);
                view->scrollTo(item);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
            }))
            return false;
        return found && WaitFor([&] { return TextOf(page, templateId) == text; });
    }
    bool PageShown(int page) { return Window().isVisible() && Window().Tabs()->currentIndex() == page && Control(page, kPageTemplates[page]->controls[0].id); }
    QString MessageBoxText() {
        QMessageBox* box = Window().TopMessageBox();
        return box && box->isVisible() ? box->text() : QString();
    }
    void CloseMessageBoxWithMouse() {
        if (QMessageBox* box = Window().TopMessageBox()) QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }
    // The script's waits and the close of a box it answers, in one step.
    bool AnswerMessageBox(const QString& expected) {
        QString shown;
        if (!WaitFor([&] { return !(shown = MessageBoxText()).isEmpty(); })) return false;
        EXPECT_EQ(shown, expected);
        return OnGui([&] { CloseMessageBoxWithMouse(); }) && WaitFor([&] { return MessageBoxText().isEmpty(); });
    }

    // From the script: same-port mode, COM1:, Open: the receiver's port opens.
    void OpenPort() {
        ASSERT_TRUE(WaitFor([&] { return PageShown(kConfigurePage); })) << "the window did not show";
        ASSERT_TRUE(ChooseWithMouse(kConfigurePage, IDC_INPUT_LIST, "COM2:"));
        ASSERT_TRUE(ChooseWithMouse(kConfigurePage, IDC_INPUT_LIST, "COM1:"));
        ASSERT_TRUE(OnGui([&] { Click(kConfigurePage, IDC_OPEN_INPUT); }));
        ASSERT_TRUE(AnswerMessageBox("Beacon connected for reading and writing."));
        ASSERT_TRUE(WaitFor([&] { return TextOf(kConfigurePage, IDC_OPEN_INPUT) == "Close Port"; }));
    }

    std::string Registry() { return ReadFileText(prefix.Path() + "/registry.reg"); }

    TempPrefix prefix;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<gui::QtFrontend> frontend;
    std::atomic<bool> ended{false};
    int exitCode = -1;

private:
    struct Call {
        std::function<void()> function;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };

    // Runs the call on the Qt thread once the frontend awaits input; until
    // then it waits its turn again. alive guards against a call that
    // outlives its test.
    static void Post(std::shared_ptr<Call> call, std::shared_ptr<bool> alive, gui::QtFrontend* frontend) {
        QMetaObject::invokeMethod(qApp, [call, alive, frontend] { RunWhenAwaited(call, alive, frontend); }, Qt::QueuedConnection);
    }
    static void RunWhenAwaited(std::shared_ptr<Call> call, std::shared_ptr<bool> alive, gui::QtFrontend* frontend) {
        if (!*alive) return;
        if (!frontend->AwaitingInput()) {
            QTimer::singleShot(2, qApp, [call, alive, frontend] { RunWhenAwaited(call, alive, frontend); });
            return;
        }
        call->function();
        std::lock_guard lock(call->mutex);
        call->done = true;
        call->finished.notify_all();
    }

    void ProgramEnd() {
        if (Window().TopMessageBox()) CloseMessageBoxWithMouse();
        else QTest::keyClick(&Window(), Qt::Key_Escape);
    }

    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
