#include "devtool/ui/InteractiveRun.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/core/Settings.h"
#include "devtool/core/Translation.h"
#include "devtool/protocols/DeviceTable.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/ui/NavdropWindow.h"
#include "devtool/ui/QtDriverUi.h"

#include <QApplication>
#include <QStandardPaths>

void StartDriver() {
  LoadSettings();
  InstallDeviceTable();
  garmin::SetGarminOptions({});
  InstallCompetitionCheck();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!folder.isEmpty()) LoadTranslationFile(QString(folder + "/Navdrop.lng").toStdString());
}

int RunInteractive(int& argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Navdrop"));
  QGuiApplication::setDesktopFileName(QStringLiteral("navdrop"));  // its menu entry and icon
  QtDriverUi ui;
  SetDriverUi(&ui);
  DriverUiWaypointIdQuestion question;
  SetWaypointIdQuestion(&question);
  StartDriver();
  int rc = 0;
  {
    NavdropWindow window;
    ui.SetParent(&window);
    window.show();
    rc = QApplication::exec();
    ui.SetParent(nullptr);
  }
  WaitForAccessEnd();
  SaveSettings();
  SetWaypointIdQuestion(nullptr);
  SetDriverUi(nullptr);
  return rc;
}
