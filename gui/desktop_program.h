#pragma once
// ostrel-gui's main body: arguments, the display check, the signals that end
// it, Qt, the window, then the program. watch, when given, sees the frontend
// before the program starts (a benchmark's probe).
#include <functional>

namespace gui {

class QtFrontend;

int RunDesktopProgram(int argc, char** argv, const std::function<void(QtFrontend&)>& watch = nullptr);

}  // namespace gui
