#pragma once
// What the main window gives each of its page controllers (records, tracks, routes; later the
// map, the chart and the other views): the open logbook, the pages, the window as the parent of
// dialogs, and the few services the pages share. The window implements it.

#include <QString>

class QAction;
class QObject;
class QWidget;
class TLogBookDef;
class TProjectPages;

class IPageHost {
 public:
  virtual ~IPageHost() = default;
  // The open project's logbook; null when none is open.
  virtual TLogBookDef* LogBook() = 0;
  // The project's track folder (with its trailing separator).
  virtual QString TrackFolder() const = 0;
  virtual bool AirProject() = 0;
  // Saves the logbook after a change (errors shown by the save).
  virtual void SaveLogBook() = 0;
  // Enablement of every command from what the window shows.
  virtual void UpdateActions() = 0;
  virtual TProjectPages& ProjectPages() = 0;
  virtual QWidget* DialogParent() = 0;
  // Opens a help topic ("records_create.html").
  virtual void ShowHelp(const QString& topic) = 0;
};

// An action named for its translation (module "Main", the name without "Action").
QAction* NewMainAction(QObject* parent, const char* name, const char* caption);
// A text of the pages in the user's language: item of module "Main", text the English default.
QString MainText(const char* item, const char* text);

// An hourglass for the duration of a scope.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
