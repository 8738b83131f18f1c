#include "devtool/ui/FlightStatisticsDialog.h"

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/commands/FileCommands.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TransferContext.h"
#include "devtool/ui/ServiceDialogs.h"
#include "devtool/ui/UiText.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace {

QString Fixed(double value) {
  return QString::asprintf("%.2f", value);
}

// The worker's status texts, posted to the dialog's status line.
class StatusPoster final : public ITransferContext {
 public:
  void SetLabel(QLabel* label) { fLabel = label; }
  void SetStatus(std::string_view text) override {
    if (!fLabel) return;
    const QString shown = T(text);
    QPointer<QLabel> label = fLabel;
    QMetaObject::invokeMethod(
        fLabel.data(),
        [label, shown] {
          if (label) label->setText(shown);
        },
        Qt::QueuedConnection);
  }
  void SetProduct(std::string_view) override {}
  void Notify(std::string_view) override {}

 private:
  QPointer<QLabel> fLabel;
};

class FlightDialog final : public QDialog {
 public:
  FlightDialog(QWidget* parent, const TrackLog& log, IKmlSaveDialogs& dialogs)
      : QDialog(parent), fLog(log), fDialogs(dialogs), fPoints(log.points) {
    setObjectName("FlightStatistics");
    setWindowTitle(T("Flight statistics"));
    ReplaceInvalidPointTimes(fPoints);
    fStatistics = ComputeKmlTripStatistics(fPoints);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto field = [&](const char* name, const char* label, const QString& text) {
      auto* value = new QLabel(text, this);
      value->setObjectName(name);
      form->addRow(T(label), value);
      return value;
    };
    const CalendarTime first = GpsTimeToCalendar(fPoints.front().time);
    const CalendarTime last = GpsTimeToCalendar(fPoints.back().time);
    const std::uint32_t span =
        fPoints.back().time > fPoints.front().time ? fPoints.back().time - fPoints.front().time : 0;
    field("date", "Date (UTC)",
          QString::asprintf("%d-%02d-%02d", first.year, first.month, first.day));
    field("startFinish", "Start / Finish (UTC)",
          QString::asprintf("%02d:%02d:%02d / %02d:%02d:%02d", first.hour, first.minute,
                            first.second, last.hour, last.minute, last.second));
    field("duration", "Duration (hh:mm:ss)",
          QString::asprintf("%02u:%02u:%02u", span / 3600, span / 60 % 60, span % 60));
    field("height", "Max./ min. height",
          QString::asprintf("%d / %d m", fStatistics.maxAltitude, fStatistics.minAltitude));
    field("speed", "Max. mean/top speed",
          QString::asprintf("%.1f / %.1f km/h", fStatistics.maxMeanSpeed, fStatistics.topSpeed));
    field("distance", "Total distance", QString::asprintf("%.2f km", fStatistics.distance));
    const char* names[] = {"dist2", "dist3", "dist4", "dist5", "outAndReturn", "triangle", "fai"};
    const char* labels[] = {"Greatest dist. between any two points",
                            "Greatest distance using 3 points",
                            "Greatest distance using 4 points",
                            "Greatest distance using 5 points",
                            "Greatest out-and-return",
                            "Greatest triangle",
                            "Greatest FAI triangle"};
    for (int i = 0; i < 7; ++i)
      fRoutes[i] = field(names[i], labels[i], QString());
    fStatus = field("status", "Status", QString());
    fProgress.SetLabel(fStatus);
    layout->addLayout(form);
    layout->addWidget(new QLabel(T("&Log description (max. 8000 chars.):"), this));
    fDescription = new QPlainTextEdit(this);
    fDescription->setObjectName("description");
    layout->addWidget(fDescription);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text, auto handler) {
      auto* b = new QPushButton(T(text), this);
      b->setObjectName(name);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, handler);
      buttons->addWidget(b);
      return b;
    };
    button("halt", "&Halt computation", [this] { fProgress.RequestAbort(); });
    button("save", "&Save", [this] { Save(); });
    button("aviarchive", "&Aviarchive", [this] { Upload(); });
    button("exit", "E&xit", [this] { reject(); });
    layout->addLayout(buttons);
    resize(560, 560);

    OptimiseSettings settings;
    settings.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
    QPointer<FlightDialog> self(this);
    fWorker = std::thread([this, self, settings] {
      FlightDistanceSet routes;
      const int rc = OptimiseFlight(fPoints, settings, &fProgress, routes);
      QMetaObject::invokeMethod(
          this,
          [self, rc, routes] {
            if (self) self->Finished(rc, routes);
          },
          Qt::QueuedConnection);
    });
  }

  ~FlightDialog() override {
    fProgress.RequestAbort();
    if (fWorker.joinable()) fWorker.join();
  }

 private:
  void Finished(int rc, const FlightDistanceSet& routes) {
    if (rc != 0) return;
    fDistanceSet = routes;
    fDone = true;
    const OptimisedRoute* all[] = {&routes.distance2,  &routes.distance3,    &routes.distance4,
                                   &routes.distance5,  &routes.outAndReturn, &routes.freeTriangle,
                                   &routes.faiTriangle};
    for (int i = 0; i < 7; ++i)
      fRoutes[i]->setText(Fixed(all[i]->distance / 1000) + " km");
  }

  // The trip of the dialog: its points, statistics, routes and the log's flags.
  KmlTrip Trip() const {
    KmlTrip trip;
    trip.points = fPoints;
    trip.statistics = fStatistics;
    trip.routes = fDistanceSet;
    trip.hash = fLog.description.origin == kOriginDownload;
    trip.utc = fLog.description.utc;
    trip.pressure = fLog.description.pressureAltitude;
    trip.loopGap = static_cast<int>(SettingNumber(Setting::LoopFlightGap));
    return trip;
  }

  std::optional<std::string> Instrument() const {
    if (fLog.description.productDescription.empty()) return std::nullopt;
    return fLog.description.productDescription;
  }

  // "&Aviarchive": the KML document of the trip sent to the flight-log service.
  void Upload() {
    constexpr std::string_view kCaption = "Upload track to Aviarchive";
    if (!fDone) {
      ShowErrorBox(kCaption, "Statistics not yet finished");
      return;
    }
    if (fPoints.empty()) return;
    const std::string title = Typed(fDescription->toPlainText()).substr(0, 8000);
    std::string kml = kKmlDocumentHeader;
    const int built = BuildKmlTrip(Trip(), title, Instrument(), kml);
    if (built < 0) {
      ShowErrorBox(kCaption, built == -2 ? "Wide character conversion error"
                                         : "File encoding buffer memory allocation error");
      return;
    }
    kml += kKmlDocumentFooter;
    UploadToAviarchive(this, fStatus, kml, fPoints.front().time);
  }

  void Save() {
    if (!fDone) {
      ShowErrorBox("Flight statistics", "Statistics not yet finished");
      return;
    }
    const KmlTrip trip = Trip();
    std::string title = Typed(fDescription->toPlainText()).substr(0, 8000);
    const std::optional<std::string> instrument = Instrument();
    std::string folder = SettingText(Setting::TrackLogDir);
    if (SaveAviarchiveKml(trip, title, instrument, fDialogs, folder) == 0)
      SetSettingText(Setting::TrackLogDir, folder);
  }

  const TrackLog& fLog;
  IKmlSaveDialogs& fDialogs;
  TrackPoints fPoints;
  KmlTripStatistics fStatistics;
  FlightDistanceSet fDistanceSet;
  bool fDone = false;
  QLabel* fRoutes[7] = {};
  QLabel* fStatus = nullptr;
  QPlainTextEdit* fDescription = nullptr;
  StatusPoster fProgress;
  std::thread fWorker;
};

}  // namespace

void ShowFlightStatistics(QWidget* parent, const TrackLog& log, IKmlSaveDialogs& dialogs) {
  FlightDialog dialog(parent, log, dialogs);
  dialog.exec();
}
