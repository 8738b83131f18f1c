#include "devtool/ui/InteractiveRun.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/core/Settings.h"
#include "devtool/core/Translation.h"
#include "devtool/protocols/DeviceTable.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/services/PilotList.h"
#include "devtool/ui/NavdropWindow.h"
#include "devtool/ui/QtDriverUi.h"

#include <QApplication>
#include <QStandardPaths>

#include <filesystem>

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
  // In competition mode the last pilot list is read again.
  if (SettingNumber(Setting::CompMode) != 0) {
    const std::filesystem::path list = std::filesystem::path(SettingText(Setting::PilotListDir)) /
                                       SettingText(Setting::PilotListName);
    std::error_code error;
    if (std::filesystem::is_regular_file(list, error)) ReadPilotList(list.string(), false);
  }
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
