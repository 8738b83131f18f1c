/*
 * Runs an OLC route search over a track's points in a modal dialog and lets the user save a claim
 * file from the result. The constructor fills the claim form from stored settings, starts a
 * half-second timer and only then starts the search. Each tick copies the search's progress and
 * status into labels, and fills in the routes once, on the first tick that finds the search
 * completed. Save reads the completed result again, checks the typed fields, picks the best route
 * and writes the claim; it stores the fields back to the settings only when the write returns 0.
 * The destructor stops the timer before ending the search.
 */
#include "devtool/ui/OlcStatisticsDialog.h"

#include "devtool/analysis/OlcClaim.h"
#include "devtool/analysis/OlcStatistics.h"
#include "devtool/commands/OlcReport.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace {

class OlcDialog final : public QDialog {
 public:
  // log is held by reference, so it must outlive the dialog. fPoints keeps a copy of points for
  // the result text and the file name, while the parameter itself is moved into the search at the
  // end of the constructor.
  OlcDialog(QWidget* parent, TrackPoints points, const TrackLog& log, IKmlSaveDialogs& dialogs)
      : QDialog(parent), fLog(log), fDialogs(dialogs), fPoints(points) {
    setObjectName("OlcStatistics");
    setWindowTitle(T("OLC statistics"));
    auto* layout = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    // Each of these fields starts from its stored setting and takes at most 79 characters; Save
    // writes them back under the same settings.
    auto edit = [&](const char* name, const char* label, Setting setting) {
      auto* e = new QLineEdit(Shown(SettingText(setting)), this);
      e->setObjectName(name);
      e->setMaxLength(79);
      form->addRow(T(label), e);
      return e;
    };
    fFirst = edit("firstName", "&First name", Setting::OlcFirstName);
    fLast = edit("lastName", "&Last name", Setting::OlcLastName);
    fBirth = edit("birthDate", "&Birth date", Setting::OlcBirthDate);
    fGlider = edit("gliderType", "&Glider type", Setting::OlcGliderType);
    fCall = edit("callSign", "C&all sign", Setting::OlcCallSign);
    fStart = edit("startPlace", "S&tart place", Setting::OlcStartPlace);
    fRegion = edit("region", "&Region", Setting::OlcRegion);
    // The flight number always starts at "1" and is not stored.
    fFlight = new QLineEdit("1", this);
    fFlight->setObjectName("flightNumber");
    form->addRow(T("&Flight #"), fFlight);
    fClass = new QComboBox(this);
    // The row index goes into the claim as gliderClass: 0 paraglider, 1 flexible hang glider, 2
    // rigid hang glider.
    fClass->addItems({T("Paraglider"), T("Hang glider (flexible)"), T("Hang glider (rigid)")});
    form->addRow(T("&Class"), fClass);
    fLongName = new QCheckBox(T("Long file&name"), this);
    fLongName->setChecked(true);
    form->addRow(fLongName);
    fEnl = new QCheckBox(T("Add ENL from track depth"), this);
    fEnl->setChecked(true);
    form->addRow(fEnl);
    layout->addLayout(form);

    auto* right = new QVBoxLayout;
    fStatus = new QLabel(this);
    fStatus->setObjectName("status");
    fProgress = new QLabel(this);
    fProgress->setObjectName("progress");
    fResults = new QPlainTextEdit(this);
    fResults->setObjectName("results");
    fResults->setReadOnly(true);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    fResults->setFont(mono);
    fFinal = new QLabel(this);
    fFinal->setObjectName("finalResult");
    right->addWidget(fStatus);
    right->addWidget(fProgress);
    right->addWidget(fResults, 1);
    right->addWidget(new QLabel(T("Final result"), this));
    right->addWidget(fFinal);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text, auto handler) {
      auto* b = new QPushButton(T(text), this);
      b->setObjectName(name);
      // Without auto-default, pressing Enter in a line edit does not press a focused button and
      // start a save.
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, handler);
      buttons->addWidget(b);
    };
    button("saveOlc", "Save &OLC only", [this] { Save(false); });
    button("saveWithIgc", "&Save with IGC", [this] { Save(true); });
    button("halt", "&Halt", [this] { HaltOlcSearch(fSearch); });
    button("exit", "E&xit", [this] { reject(); });
    right->addLayout(buttons);
    layout->addLayout(right, 1);
    resize(1000, 600);

    // The search starts last, so every label exists before a tick reads the search.
    connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
    fTimer.start(500);
    StartOlcSearch(fSearch, std::move(points));
  }

  ~OlcDialog() override {
    // The timer is stopped first so that no Tick reads the search while it is being ended.
    fTimer.stop();
    EndOlcSearch(fSearch);
  }

 private:
  void Tick() {
    fProgress->setText(Shown(OlcProgressText(fSearch)));
    fStatus->setText(T(OlcStatusText(fSearch)));
    OlcResult result;
    std::string finalText;
    // fShown is tested first, so once the routes are shown the completion is not queried again and
    // the text is not overwritten.
    if (!fShown && OlcSearchCompleted(fSearch, &result, &finalText)) {
      fShown = true;
      fResults->setPlainText(Shown(OlcResultText(fPoints, result)));
      fFinal->setText(T(finalText));
    }
  }

  void Save(bool withIgc) {
    OlcResult result;
    // Until the search has completed, both save buttons do nothing.
    if (!OlcSearchCompleted(fSearch, &result)) return;
    OlcClaimFields fields;
    fields.firstName = Typed(fFirst->text());
    fields.lastName = Typed(fLast->text());
    fields.birthDate = Typed(fBirth->text());
    fields.gliderType = Typed(fGlider->text());
    fields.callSign = Typed(fCall->text());
    fields.startPlace = Typed(fStart->text());
    fields.region = Typed(fRegion->text());
    fields.gliderClass = fClass->currentIndex();
    fields.flightNumber = Typed(fFlight->text());
    fields.longFileName = fLongName->isChecked();
    int flightNumber = 0;
    std::string error;
    // A nonzero result rejects the fields and leaves the dialog open; on success flightNumber
    // holds the number parsed from the flight field.
    if (CheckOlcClaimFields(fields, flightNumber, error) != 0) {
      ShowErrorBox("User information input", error);
      return;
    }
    // Any value of best other than FreeDistance or FreeTriangle selects the FAI triangle.
    const OptimisedRoute& route = result.best == OlcBest::FreeDistance   ? result.freeDistance
                                  : result.best == OlcBest::FreeTriangle ? result.freeTriangle
                                                                         : result.faiTriangle;
    // front() needs at least one point; the header requires at least 5.
    const std::string igcName =
        OlcIgcFileName(fPoints.front().time, flightNumber, fields.longFileName);
    // Without IGC the empty text goes to both the claim builder and the writer.
    const std::string igc = withIgc ? ClaimIgcText(fLog, fPoints) : std::string();
    const auto choice = fDialogs.AskSaveFile("Save OLC file", {"OLC files (*.olc)"},
                                             SettingText(Setting::OlcDir), igcName + ".olc");
    if (!choice) return;
    std::string file = choice->path;
    // A name without an extension gets ".olc", so "flight" becomes "flight.olc", while
    // "flight.txt" stays as typed.
    if (std::filesystem::path(file).extension().empty()) file += ".olc";
    // The claim names the IGC file igcName + ".igc", whatever name was chosen for the OLC file.
    const std::string claim =
        BuildOlcClaimText(fields, flightNumber, fPoints, route, igcName + ".igc", igc);
    // Only a successful write stores the folder and the seven text fields; the flight number,
    // class and long-name choice are not stored.
    if (WriteOlcClaimFile(file, claim, igc) == 0) {
      SetSettingText(Setting::OlcDir, std::filesystem::path(file).parent_path().string());
      SetSettingText(Setting::OlcFirstName, fields.firstName);
      SetSettingText(Setting::OlcLastName, fields.lastName);
      SetSettingText(Setting::OlcBirthDate, fields.birthDate);
      SetSettingText(Setting::OlcGliderType, fields.gliderType);
      SetSettingText(Setting::OlcCallSign, fields.callSign);
      SetSettingText(Setting::OlcStartPlace, fields.startPlace);
      SetSettingText(Setting::OlcRegion, fields.region);
    }
  }

  const TrackLog& fLog;
  IKmlSaveDialogs& fDialogs;
  TrackPoints fPoints;
  OlcSearch fSearch;
  QTimer fTimer;
  bool fShown = false;
  QLineEdit *fFirst, *fLast, *fBirth, *fGlider, *fCall, *fStart, *fRegion, *fFlight;
  QComboBox* fClass;
  QCheckBox *fLongName, *fEnl;
  QLabel *fStatus, *fProgress, *fFinal;
  QPlainTextEdit* fResults;
};

}  // namespace

void ShowOlcStatistics(QWidget* parent, TrackPoints points, const TrackLog& log,
                       IKmlSaveDialogs& dialogs) {
  // The dialog lives on this stack frame, so its destructor ends the search as soon as exec
  // returns.
  OlcDialog dialog(parent, std::move(points), log, dialogs);
  dialog.exec();
}
