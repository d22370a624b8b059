// ostrel-gui: the configuration sheet as a desktop window.
#include "gui/desktop_program.h"

int main(int argc, char** argv) { return gui::RunDesktopProgram(argc, argv); }
