/*
 * Runs the shared frame with Quarvel's tool; its result becomes the exit status.
 */
#include "frame/run/run_frame.h"
#include "quarvel/quarvel_tool.h"

int main(int argc, char** argv) { return frame::runMain(quarvel::tool(), argc, argv); }
