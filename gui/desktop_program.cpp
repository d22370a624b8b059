// ostrel-gui's main body; main.cpp only calls it.
#include "gui/desktop_program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "data/program_icon.h"
#include "gui/qt_frontend.h"
#include "platform/kernel/stop_signals.h"
#include "program/program_body.h"

namespace {

constexpr const char* kUsage =
    "Usage: ostrel-gui [--open] [--help] [--version]\n"
    "Configure a DGPS beacon receiver on a serial port and watch its signal, in a window.\n"
    "\n"
    "Keys: Tab/Shift-Tab go round the controls, OK, Cancel and the tabs, Space\n"
    "presses, Enter presses the focused button or OK, arrows change a list or a\n"
    "radio group, Alt-Down opens a list, Ctrl-Tab or Ctrl-PgUp/PgDn switch pages,\n"
    "Esc is Cancel. ostrel and ostrel-gui never run at once on one prefix.\n"
    "\n";

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The installed icon of the desktop's theme, else the one compiled in,
// drawn at the sizes a desktop asks for.
QIcon ProgramIcon() {
    const std::string_view svg = ProgramIconSvg();
    const QByteArray bytes = QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size()));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return QIcon::fromTheme(QStringLiteral("ostrel"), icon);
}

}  // namespace

namespace gui {

int RunDesktopProgram(int argc, char** argv, const std::function<void(QtFrontend&)>& watch) {
    if (auto done = program::HandleArguments(argc, argv, "ostrel-gui", kUsage))
        return *done;
    if (!HasDisplay()) {
        std::fputs("ostrel-gui: no display (DISPLAY and WAYLAND_DISPLAY are unset); try ostrel in a terminal\n", stderr);
        return 1;
    }
    // Installed before any thread starts, so every thread leaves the stop
    // signals to the window's loop; without them the window still runs.
    kvCStopSignals stopSignals;
    std::string ignored;
    stopSignals.Install(ignored);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-gui"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel-gui"));
    QtFrontend frontend({{ProgramIcon()}, program::MainWindowTitle, stopSignals.Fd()});
    if (watch) watch(frontend);
    return program::RunProgram(frontend, "ostrel-gui");
}

}  // namespace gui
