#pragma once
// The folders the programs read from and write to.

#include <QString>

namespace platform {

// The folder of the running executable.
QString ExecutableFolder();

// The read-only data shipped with the album (language files, base logbook definitions,
// report templates, models). Looked for, in this order: the folder named by the environment
// variable ODYSSA_DATA_DIR; <executable>/../share/odyssa (installed); the data folder of the
// source tree the program was built from, only for a program that runs inside its build tree.
// A candidate counts when it holds the folder "LNG".
// Empty when none is found.
QString DataFolder();

// The user's writable application-data folder of a program ("Odyssa", "Navdrop"), created
// when missing: <generic data location>/<program>.
QString UserDataFolder(const QString& program);

// The user's documents folder and the temporary folder.
QString DocumentsFolder();
QString TempFolder();
// A temporary folder of this process alone (made on first use, closed to other users, removed
// when the process ends): temporary files go here, never straight into the shared folder.
QString PrivateTempFolder();

}  // namespace platform
