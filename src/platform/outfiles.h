#pragma once
// Files the program hands to the user (spreadsheet exports, listings written as PDF): a folder
// the user can find, and names that never replace an earlier file.
#include <QString>

namespace outfiles {

// The user's documents folder + "/Dorvos", unless setExportsFolder chose another one.
QString exportsFolder();
// Tests point the exports elsewhere; an empty folder restores the default.
void setExportsFolder(const QString &folder);

// Creates a new, empty file in folder named stem + suffix, or stem + " (2)" + suffix, ... when
// that name is taken, and returns its path. The folder is created when create is set; a missing
// folder raises 76 and a folder where no file can be created 75, both naming the folder.
QString createNewFile(const QString &folder, const QString &stem, const QString &suffix,
                      bool createFolder);

// "yyyy-MM-dd HHmmss" of now, for file names.
QString timestamp();

} // namespace outfiles
