/*
 * Wires two menu actions of the tracks page. One opens a single player window on copies of the
 * selected tracks; the other writes those copies to a KML file the user picks. Both go through
 * CollectSelected, which shows a message and refuses when nothing is selected. A guarded pointer
 * tracks the player window, so a second request raises the open window instead of creating
 * another. The host's actions are refreshed when the window opens and again when it is destroyed.
 */
#include "album/ui/EarthCommands.h"

#include "album/earth/KmlTrackConvertor.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/ui/GePlayerWindow.h"
#include "album/ui/PageHost.h"
#include "album/ui/TracksPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

TEarthCommands::TEarthCommands(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks) {
  ShowOnGEAction = NewMainAction(parent, "ShowOnGEAction", "Show on Google Earth...");
  connect(ShowOnGEAction, &QAction::triggered, this, &TEarthCommands::ShowOnGECommand);
  ExportKmlAction = NewMainAction(parent, "ExportKmlAction", "Export to KML...");
  connect(ExportKmlAction, &QAction::triggered, this, &TEarthCommands::ExportKmlCommand);
  menu->addAction(ShowOnGEAction);
  menu->addAction(ExportKmlAction);
}

bool TEarthCommands::CollectSelected(TGpsTrackList& into) {
  into.Clear();
  for (TGpsTrack* track : fTracks.SelectedTracks()) {
    // Each entry is a new track owned by the list and filled from the selected one, so the list
    // does not hold the page's own objects.
    auto copy = std::make_unique<TGpsTrack>();
    copy->Name = track->Name;
    copy->addTrack(*track);
    copy->CalculateProperties();
    into.Add(std::move(copy));
  }
  // The list's own properties are computed only after every copy has computed its own.
  into.CalculateProperties();
  if (into.IsEmpty()) {
    platform::AppMessageBox().ShowMessage(
        Tr(QStringLiteral("Main"), QStringLiteral("NoTrackSelected"),
           QStringLiteral("Select the tracks to show first.")),
        platform::MsgIcon::Information, platform::mbOK);
    return false;
  }
  return true;
}

void TEarthCommands::ShowOnGECommand() {
  // The QPointer becomes null once the window deletes itself, so this branch only ever raises a
  // window that is still open.
  if (fPlayer) {
    fPlayer->raise();
    return;
  }
  // fSelected is refilled only here, while no player window exists.
  if (!CollectSelected(fSelected)) return;
  TLogBookDef* book = fHost.LogBook();
  fPlayer = new TGePlayerWindow(fSelected, book ? &book->Tracks : nullptr,
                                book ? book->DefaultModel : QString(), fHost.DialogParent());
  // With WA_DeleteOnClose the window frees itself on close, which clears fPlayer and fires the
  // destroyed connection below.
  fPlayer->setAttribute(Qt::WA_DeleteOnClose);
  // A changed label or model goes into the registry of the project open then, and is saved
  // with its logbook.
  fPlayer->TrackLookChanged = [this](const QString& file, const QString& label,
                                     const QString& model) {
    TLogBookDef* open = fHost.LogBook();
    // The logbook is marked modified only when SetLook reports a change, so an unchanged look does
    // not mark it dirty.
    if (open && open->Tracks.SetLook(file, label, model)) open->SetModified(true);
  };
  // The command is enabled again once the player has gone.
  connect(fPlayer, &QObject::destroyed, this, [this] { fHost.UpdateActions(); });
  fPlayer->show();
  fHost.UpdateActions();
}

void TEarthCommands::ExportKmlCommand() {
  const QString file = QFileDialog::getSaveFileName(fHost.DialogParent(), QString(), QString(),
                                                    QStringLiteral("KML (*.kml)"));
  if (!file.isEmpty()) ExportSelectedTracks(file);
}

bool TEarthCommands::ExportSelectedTracks(const QString& fileName) {
  TGpsTrackList tracks;
  if (!CollectSelected(tracks)) return false;
  TKmlTrackConvertor c;
  c.tracks = &tracks;
  c.LegendType = ltGpsAlt;
  QString error;
  if (!c.ConvertToKML(fileName, &error)) {
    platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
    return false;
  }
  return true;
}
