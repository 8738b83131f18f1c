#include "album/ui/NewProjectDialog.h"

#include "album/locale/Localization.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "album/ui/MeasureUnitsFrame.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("NewProject"), QLatin1String(item), QString::fromUtf8(text));
}

QString DefaultParent() {
  try {
    return project::DefaultProjectsFolder();
  } catch (const std::runtime_error&) {
    return QDir::homePath();
  }
}

}  // namespace

TNewProjectDlg::TNewProjectDlg(TOptions& options, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewProjectDlg"));
  setWindowTitle(T("MainCaption", "New project"));

  fName = new QLineEdit(QStringLiteral("New project"), this);
  fName->setObjectName(QStringLiteral("ProjectName"));
  fFolder = new QLineEdit(this);
  fFolder->setObjectName(QStringLiteral("ProjectFolder"));
  QString shown;
  try {
    shown = project::GetMyDocumentsWithoutFullPath() + QStringLiteral("/My Odyssas");
  } catch (const std::runtime_error&) {
    shown = DefaultParent();
  }
  fFolder->setText(shown);
  fFolder->setReadOnly(true);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  connect(browse, &QPushButton::clicked, this, &TNewProjectDlg::PickFolder);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(fFolder, 1);
  folderRow->addWidget(browse);

  auto* typeBox = new QGroupBox(T("ProjectType", "Project Type:"), this);
  fOnTheAir = new QRadioButton(typeBox);
  fOnTheAir->setObjectName(QStringLiteral("OnTheAir"));
  fOnTheGround = new QRadioButton(typeBox);
  fOnTheGround->setObjectName(QStringLiteral("OnTheGround"));
  // The captions are formatted text: shown through labels beside the buttons.
  // Colour names of the caption texts that rich text does not know.
  auto radioRow = [typeBox](QRadioButton* button, QString html) {
    html.replace(QLatin1String("=clGreen"), QLatin1String("=green"))
        .replace(QLatin1String("=clBlue"), QLatin1String("=blue"));
    auto* label = new QLabel(html, typeBox);
    label->setTextFormat(Qt::RichText);
    label->setBuddy(button);
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addWidget(label, 1);
    return row;
  };
  auto* typeLayout = new QVBoxLayout(typeBox);
  typeLayout->addLayout(radioRow(
      fOnTheAir, T("OnTheAir", "On the <b><font color=#79BFFF>Air</font></b> (e.g. paragliding)")));
  typeLayout->addLayout(radioRow(
      fOnTheGround, T("OnTheGround",
                      "On the <b><font color=clGreen>Ground</font></b> or <b><font "
                      "color=clBlue>Water</font></b> (e.g. skiing, riding, windsurfing)")));
  (project::DefaultProjectTypeIsAir() ? fOnTheAir : fOnTheGround)->setChecked(true);

  fUnits = new TmeasureUnitsSetup(this);
  fUnits->Init(options);

  auto* form = new QFormLayout;
  form->addRow(T("ProjectName", "Project name:"), fName);
  form->addRow(T("ProjectFile", "Project folder:"), folderRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(typeBox);
  layout->addWidget(fUnits);
  layout->addWidget(buttons);
}

QString TNewProjectDlg::ProjectName() const {
  return fName->text();
}

QString TNewProjectDlg::ParentFolder() const {
  return fPickedParent.isEmpty() ? DefaultParent() : fPickedParent;
}

TLogBookProjectType TNewProjectDlg::ProjectType() const {
  return fOnTheAir->isChecked() ? projectAir : projectGround;
}

void TNewProjectDlg::PickFolder() {
  QString start = ParentFolder();
  if (!QFileInfo(start).isDir()) start = QDir::rootPath();
  const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), start);
  if (folder.isEmpty()) return;
  fPickedParent = folder;
  fFolder->setText(QDir::toNativeSeparators(folder));
}

void TNewProjectDlg::accept() {
  const QString folder = Prepare ? Prepare(ParentFolder(), ProjectName()) : QString();
  if (folder.isEmpty()) return;  // the reason was shown; the dialog stays open
  fProjectFolder = folder;
  project::SetDefaultProjectTypeIsAir(ProjectType() == projectAir);
  QDialog::accept();
}
