#pragma once
// The album's remembered projects and project defaults, in the settings store of "Odyssa":
// LastUsedProject, RecentProjects (one folder per line, newest first, at most 10),
// DefaultProjectType ("air" or empty) and SubstFontName (read only).

#include <QString>
#include <QStringList>

namespace project {

constexpr int MaxRecentProjects = 10;

QString LastUsedProject();
void SetLastUsedProject(const QString& folder);
QStringList RecentProjects();
void SetRecentProjects(const QStringList& folders);
bool DefaultProjectTypeIsAir();
void SetDefaultProjectTypeIsAir(bool air);
QString SubstFontName();

// The list after opening folder: a folder not yet in it (exact text) goes to the top and the
// list is cut to MaxRecentProjects; a folder already in it keeps its place.
QStringList AddRecentProject(QStringList list, const QString& folder);
// The entries the recent-projects menu shows: not blank, and only when the entry's logbook file
// exists (a project moved or deleted, or on a drive that is gone, is not shown; the list keeps
// it).
QStringList RecentMenuEntries(const QStringList& list);
// Removes folder (exact text) from the stored list.
void RemoveRecentProject(const QString& folder);
// Reads the list, adds folder, writes it back; gives the menu entries.
QStringList UpdateRecentProjects(const QString& folder);

}  // namespace project
