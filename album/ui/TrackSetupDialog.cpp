#include "album/ui/TrackSetupDialog.h"

#include "album/locale/Localization.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString S(const char* item, const char* text) {
  return Tr(QStringLiteral("SetupGEDrawing"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TTrackSetupDlg::TTrackSetupDlg(const QString& fileName, const QString& label, const QString& model,
                               const QStringList& models, QWidget* parent)
    : QDialog(parent), fLabel(new QLineEdit(label)), fModel(new QComboBox) {
  setObjectName(QStringLiteral("TrackSetupDlg"));
  setWindowTitle(S("TrackSetupCaption", "Track Setup"));
  auto* file = new QLineEdit(fileName);
  file->setReadOnly(true);
  fModel->addItems(models);
  int selected = 0;
  for (int i = 0; i < models.size(); ++i)
    if (models[i].compare(model, Qt::CaseInsensitive) == 0) selected = i;
  fModel->setCurrentIndex(selected);
  auto* form = new QFormLayout;
  form->addRow(S("HeaderFile", "File"), file);
  form->addRow(S("HeaderLabel", "Label"), fLabel);
  form->addRow(S("HeaderModel", "Model"), fModel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

QString TTrackSetupDlg::Label() const {
  return fLabel->text().trimmed();
}

QString TTrackSetupDlg::Model() const {
  return fModel->currentText();
}
