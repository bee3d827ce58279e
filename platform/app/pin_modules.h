#pragma once
// Keeps every shared library loaded now mapped until the process ends. The graphics driver
// unloads its modules at shutdown; the leak checker run at exit then cannot name their frames,
// and what those libraries keep for the life of the process could not be told from our leaks.

namespace app {
void PinLoadedModules();
}
