/*
 * Hands main's arguments to Run_command_line and returns its status.
 */
#include "app/command_line.h"

int main(int argc, char** argv) { return tavro::Run_command_line(argc, argv); }
