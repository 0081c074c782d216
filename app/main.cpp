#include "app/LauncherMain.h"

int main(int argc, char** argv) { return tarn::RunLauncher(argc, argv); }
