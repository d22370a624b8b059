// The real ostrel-gui with a stopwatch: the program's own main body, and an
// observer that times it as a user sees it. Driven by gui_bench.py.
//
//   gui_probe start T0     prints "drawn MS": from T0 (CLOCK_MONOTONIC, ns,
//                          taken just before the probe was started) to the
//                          window's first paint; then ends as Cancel does.
//   gui_probe keys T0      opens COM1:, then times Ctrl-Tab to the next page's
//                          paint ("key MS" each), then shows Status and
//                          measures the process's CPU ("idle PERCENT").
//   gui_probe ok|esc T0    opens COM1:, then clicks OK or presses Esc; prints
//                          "pressed MS" (CLOCK_MONOTONIC) and "hidden MS",
//                          from the press to the window's hiding. The
//                          program then ends as it does.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "gui/desktop_program.h"
#include "gui/qt_frontend.h"

namespace {

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes the time of the last paint of any widget of the window, and says
// when the window hides after a press.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* window) : window(window) { qApp->installEventFilter(this); }
    double last = 0;
    int count = 0;
    double pressed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window) {
            last = NowMs();
            ++count;
        }
        if (event->type() == QEvent::Hide && watched == window && pressed > 0) {
            std::printf("hidden %.1f\n", NowMs() - pressed);
            std::fflush(stdout);
            pressed = 0;
        }
        return false;
    }

private:
    QWidget* window;
};

// Steps run one after another from the window's loop, each when its
// condition holds (polled every 10 ms) and the program waits for the user;
// a step with a delay instead runs once that time has passed, unpolled, so
// the probe itself costs nothing while the idle CPU is measured.
struct Script {
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
        int delayMs = 0;
    };
    std::vector<Step> steps;
    std::size_t next = 0;
    gui::QtFrontend* frontend = nullptr;

    void Then(std::function<bool()> ready, std::function<void()> act) { steps.push_back({std::move(ready), std::move(act), 0}); }
    void After(int delayMs, std::function<void()> act) { steps.push_back({nullptr, std::move(act), delayMs}); }
    void Run() {
        if (next >= steps.size()) return;
        if (steps[next].delayMs > 0) {
            QTimer::singleShot(steps[next].delayMs, qApp, [this] {
                steps[next++].act();
                Run();
            });
            return;
        }
        QTimer::singleShot(10, qApp, [this] {
            if (frontend->AwaitingInput() && steps[next].ready()) steps[next++].act();
            Run();
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "start" && mode != "keys" && mode != "ok" && mode != "esc") {
        std::fputs("usage: gui_probe start|keys|ok|esc T0_NS\n", stderr);
        return 2;
    }
    const bool keys = mode == "keys";
    const bool leave = mode == "ok" || mode == "esc";
    const double started = std::strtod(argv[2], nullptr) / 1e6;
    static Script script;
    static std::unique_ptr<PaintWatch> paints;
    static std::vector<double> latencies;
    char* programArguments[] = {argv[0], nullptr};
    return gui::RunDesktopProgram(1, programArguments, [&](gui::QtFrontend& frontend) {
        gui::SheetWindow& window = frontend.Window();
        paints = std::make_unique<PaintWatch>(&window);
        script.frontend = &frontend;
        auto box = [&window] { return window.TopMessageBox() && window.TopMessageBox()->isVisible(); };
        script.Then([] { return paints->count > 0; }, [started] { std::printf("drawn %.1f\n", paints->last - started); });
        if (keys) {
            // Same port, COM1:, Open: the check box, Scan, the list, Test, Open.
            script.Then([&window] { return window.isVisible(); }, [&window] {
                for (int i = 0; i < 4; ++i) QTest::keyClick(&window, Qt::Key_Tab);
                QTest::keyClick(&window, Qt::Key_Return);
            });
            script.Then(box, [&window] { QTest::keyClick(window.TopMessageBox(), Qt::Key_Return); });
            for (int i = 0; i < 30; ++i) {
                static double pressed = 0;
                script.Then([box] { return !box(); }, [&window] {
                    pressed = NowMs();
                    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
                });
                // Settled: painted after the key, and nothing more for 50 ms.
                script.Then([] { return paints->last > pressed && NowMs() - paints->last > 50; },
                            [] { latencies.push_back(paints->last - pressed); std::printf("key %.1f\n", latencies.back()); });
            }
            // Back from Configure to Status, and let it go live for two seconds.
            static double shown = 0;
            script.Then([] { return true; }, [&window] {
                QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
                shown = NowMs();
            });
            static double cpuBefore = 0, wallBefore = 0;
            static int paintsBefore = 0;
            script.Then([&window] { return window.Tabs()->currentIndex() == 2 && NowMs() - shown > 2000; }, [] {
                cpuBefore = CpuSeconds();
                wallBefore = NowMs();
                paintsBefore = paints->count;
            });
            script.After(10000, [] {
                const double seconds = (NowMs() - wallBefore) / 1e3;
                std::printf("idle %.2f\n", 100.0 * (CpuSeconds() - cpuBefore) / seconds);
                std::printf("paints %.1f\n", (paints->count - paintsBefore) / seconds);
            });
        }
        if (leave) {
            script.Then([&window] { return window.isVisible(); }, [&window] {
                for (int i = 0; i < 4; ++i) QTest::keyClick(&window, Qt::Key_Tab);
                QTest::keyClick(&window, Qt::Key_Return);
            });
            // Every box the open brings is answered; the press comes once
            // none has shown for half a second.
            static double quietSince = 0;
            script.Then([&window, box] {
                if (box()) {
                    QTest::keyClick(window.TopMessageBox(), Qt::Key_Return);
                    quietSince = 0;
                    return false;
                }
                if (quietSince == 0) quietSince = NowMs();
                return NowMs() - quietSince > 500;
            }, [&window, ok = mode == "ok"] {
                paints->pressed = NowMs();
                std::printf("pressed %.3f\n", paints->pressed);
                std::fflush(stdout);
                if (ok) QTest::mouseClick(window.OkButton(), Qt::LeftButton);
                else QTest::keyClick(&window, Qt::Key_Escape);
            });
        } else {
            script.Then([] { return true; }, [&window] {
                std::fflush(stdout);
                QTest::keyClick(&window, Qt::Key_Escape);
            });
        }
        script.Run();
    });
}
