/*
 * Hands the arguments to Launcher and returns its result as the exit code.
 */
#include "Launcher.h"

int main(int argc, char **argv) { return doduvadiv::app::Launcher::main(argc, argv); }
