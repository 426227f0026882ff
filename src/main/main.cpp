/*
 * Hands the command line to run_cli and exits with its result.
 */
#include "main/cli.h"

int main(int argc, char** argv) { return brickyard::run_cli(argc, argv); }
