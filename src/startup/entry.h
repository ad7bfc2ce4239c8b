#pragma once
#include <QString>

namespace counter { class DorvosForm; }

namespace startup {

// The entry routine: reads the configuration in folder and shows the counter for the sale in
// commandLine. On failure it shows "Problemas na iniciação (MAIN). Código:" with the number and
// returns nullptr: the program then ends without a screen.
counter::DorvosForm *entryRoutine(const QString &folder, const QString &commandLine);

// Registers the password and maintenance screens with the counter.
void registerScreens();

} // namespace startup
