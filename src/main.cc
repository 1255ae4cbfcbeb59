/*
 * Passes the arguments on and returns realMain()'s result as exit status.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return verinum::realMain(argc, argv); }
