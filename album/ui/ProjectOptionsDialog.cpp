#include "album/ui/ProjectOptionsDialog.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/ui/MeasureUnitsFrame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("ProjectOptions"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TProjectOptionsDlg::TProjectOptionsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ProjectOptionsDlg"));
  setWindowTitle(T("MainCaption", "Project options"));
  auto* tabs = new QTabWidget(this);

  auto* general = new QWidget(tabs);
  auto* commentsLabel = new QLabel(T("ProjectComments", "Project Comments"), general);
  ProjectComments = new QPlainTextEdit(general);
  commentsLabel->setBuddy(ProjectComments);
  auto* earthBox = new QGroupBox(T("GoogleEarthBox", "Google Earth"), general);
  DefaultModel = new QComboBox(earthBox);
  auto* earthLayout = new QFormLayout(earthBox);
  earthLayout->addRow(T("DefaultModel", "Default Model"), DefaultModel);
  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(commentsLabel);
  generalLayout->addWidget(ProjectComments, 1);
  generalLayout->addWidget(earthBox);
  tabs->addTab(general, T("GeneralTab", "General"));

  auto* settings = new QWidget(tabs);
  MeasureUnits = new TmeasureUnitsSetup(settings);
  auto* settingsLayout = new QVBoxLayout(settings);
  settingsLayout->addWidget(MeasureUnits);
  settingsLayout->addStretch(1);
  tabs->addTab(settings, T("SettingsTab", "Settings"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
}

void TProjectOptionsDlg::Init(const TLogBookDef& logBook, TOptions& options,
                              const QString& modelsFolder) {
  ProjectComments->setPlainText(logBook.ProjectComments);
  DefaultModel->clear();
  DefaultModel->addItem(QString());
  for (const QFileInfo& model :
       QDir(modelsFolder).entryInfoList({QStringLiteral("*.dae")}, QDir::Files, QDir::Name))
    DefaultModel->addItem(model.completeBaseName());
  int index = DefaultModel->findText(logBook.DefaultModel);
  if (index < 0) {
    DefaultModel->addItem(logBook.DefaultModel);
    index = DefaultModel->count() - 1;
  }
  DefaultModel->setCurrentIndex(index);
  MeasureUnits->Init(options);
}

void TProjectOptionsDlg::Apply(TLogBookDef& logBook, TOptions& options) const {
  MeasureUnits->Apply(options);
  logBook.ProjectComments = ProjectComments->toPlainText();
  logBook.DistanceUnits = options.DistanceUnits;
  logBook.SpeedUnits = options.SpeedUnits;
  logBook.AltitudeUnits = options.AltitudeUnits;
  logBook.VarioUnits = options.VarioUnits;
  logBook.DefaultModel = DefaultModel->currentText();
}
