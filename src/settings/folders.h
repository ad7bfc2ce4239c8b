#pragma once
// Where the counter finds its start folder, and where a personal demonstration lives. Started by the
// sales suite, the counter works in the folder it is started in; started from the desktop's menu
// (the desktop entry sets DORVOS_DESKTOP=1), it follows the desktop's folder conventions instead.
#include <QString>

namespace startup {

// $XDG_CONFIG_HOME/dorvos (~/.config/dorvos): dorvos.txt and dorvos.ini of the desktop entry.
QString desktopStartFolder();
// $XDG_DATA_HOME/dorvos (~/.local/share/dorvos): the demonstration database and its hand-off file.
QString demoDataFolder();
// The folder the counter reads dorvos.txt in: desktopStartFolder() when DORVOS_DESKTOP is 1,
// otherwise the current folder.
QString startFolder();
// For the start-up box when folder holds no dorvos.txt: the file to create and the command to run.
QString missingConfigurationAdvice(const QString &folder);

} // namespace startup
