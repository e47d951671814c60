#include "frame/console.h"
#include "frame/run_frame.h"
#include "ostrel/ostrel_tool.h"

int main(int argc, char** argv) {
  frame::Console console = frame::systemConsole();
  return frame::runTool(ostrel::profile(), frame::commandLine(argc, argv), console,
                        ostrel::writeScr);
}
