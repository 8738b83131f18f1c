#pragma once
// The demo projects shipped in the data folder ("demo/<name>/"), copied among the user's
// projects at the first start so that a newcomer sees real albums at once: an air project with
// flights, opened first, and a ground project with a walk beside it.

#include <QString>
#include <QStringList>

namespace project {

// Copies every project of <dataFolder>/demo (a folder with its logbook file) into
// projectsFolder unless a folder of that name is there already; gives the project folders
// (also those that were there), in name order, without those that could not be copied (a
// partial copy is removed).
QStringList InstallDemoProjects(const QString& dataFolder, const QString& projectsFolder);

}  // namespace project
