/*
 * Runs the launcher and returns its result as the process exit code.
 */
#include "launcher/launcher.h"

int main() { return launcher::LauncherMain(); }
