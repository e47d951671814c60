/*
 * Runs the ostrel tool through the frame, whose result becomes the exit status.
 */
#include "frame/run/run_frame.h"
#include "ostrel/ostrel_tool.h"

int main(int argc, char** argv) { return frame::runMain(ostrel::tool(), argc, argv); }
