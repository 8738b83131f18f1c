#pragma once
// The demo project shipped in the data folder ("demo/<name>/"), copied among the user's
// projects at the first start so that a newcomer sees a real album at once.

#include <QString>

namespace project {

// Copies the first project of <dataFolder>/demo into projectsFolder unless a folder of that
// name is there already; gives the project folder (also when it was there), or empty when no
// demo is shipped or the copy failed (a partial copy is removed).
QString InstallDemoProject(const QString& dataFolder, const QString& projectsFolder);

}  // namespace project
