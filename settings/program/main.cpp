// TVAX Settings.
#include "settings/SettingsApplication.h"

// Hands the command line to SettingsApplicationMain and returns its result.
int main(int argc, char** argv) { return SettingsApplicationMain(argc, argv); }
