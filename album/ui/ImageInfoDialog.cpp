#include "album/ui/ImageInfoDialog.h"

#include "album/locale/Localization.h"
#include "album/pictures/PictureExif.h"
#include "album/track/WayPoints.h"
#include "album/ui/CoordsFrame.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("ImageInfoDlg"), QLatin1String(item), QLatin1String(text));
}

// Rows of the information text the dialog leaves out.
bool LeftOut(const QString& tag) {
  static const QStringList kTags{"File Name",       "Directory",    "MIME Type",
                                 "Exif Byte Order", "Exif Version", "Thumbnail Image"};
  return tag.contains(QLatin1String("ExifTool Version")) || kTags.contains(tag);
}

}  // namespace

TImageInfoDlg::TImageInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImageInfoDlg"));
  setWindowTitle(T("Caption", "Image Info"));
  auto* layout = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  ExifTree = new QTreeWidget(Tabs);
  ExifTree->setObjectName(QStringLiteral("ExifTree"));
  ExifTree->setColumnCount(2);
  ExifTree->setRootIsDecorated(false);
  ExifTree->setHeaderLabels({T("Tag", "Tag"), T("Value", "Value")});
  ExifTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Tabs->addTab(ExifTree, T("TabExif", "EXIF Data"));
  auto* gpsPage = new QWidget(Tabs);
  auto* gpsLayout = new QVBoxLayout(gpsPage);
  auto* box = new QGroupBox(T("GPSCoordinatesBox", "GPS Coordinates"), gpsPage);
  box->setObjectName(QStringLiteral("GPSCoordinatesBox"));
  auto* boxLayout = new QVBoxLayout(box);
  Coords = new TfrmCoords(box);
  Coords->AllowEmpty = true;
  boxLayout->addWidget(Coords);
  gpsLayout->addWidget(box);
  gpsLayout->addStretch();
  Tabs->addTab(gpsPage, T("TabGPS", "GPS Data"));
  layout->addWidget(Tabs);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  SaveButton = buttons->button(QDialogButtonBox::Ok);
  SaveButton->setText(Tr(QStringLiteral("DialogButtons"), QStringLiteral("Save_Button"),
                         QStringLiteral("&Save")));
  SaveButton->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &TImageInfoDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TImageInfoDlg::reject);
  layout->addWidget(buttons);
  Coords->OnChange = [this] { SaveButton->setEnabled(true); };
  resize(460, 520);
}

void TImageInfoDlg::Load(const QString& path) {
  fPath = path;
  TGpsWayPoint wp;
  QStringList info;
  pictures::ReadPicture(path, wp, &info);
  ExifTree->clear();
  for (const QString& line : info) {
    const int colon = line.indexOf(':');
    if (colon < 0) continue;
    const QString tag = line.left(colon).trimmed();
    if (LeftOut(tag)) continue;
    new QTreeWidgetItem(ExifTree, {tag, line.mid(colon + 1).trimmed()});
  }
  if (pictures::HasPosition(wp))
    Coords->SetWP(wp);
  else
    Coords->ClearPosition();
  SaveButton->setEnabled(false);
  Tabs->setCurrentIndex(0);
}

void TImageInfoDlg::accept() {
  if (!Coords->CheckValues()) return;
  if (Coords->Changed()) {
    TGpsWayPoint wp;
    Coords->FillWP(wp);
    QString error;
    const bool done =
        pictures::HasPosition(wp)
            ? pictures::WritePicturePosition(fPath, wp.latitude, wp.longitude, wp.altitude, &error)
            : pictures::RemovePicturePosition(fPath, &error);
    if (!done) {
      platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
      return;
    }
    QFile::remove(fPath + QStringLiteral("_original"));
  }
  QDialog::accept();
}

bool ShowImageInfo(QWidget* parent, const QString& path) {
  TImageInfoDlg dialog(parent);
  dialog.Load(path);
  return dialog.exec() == QDialog::Accepted && dialog.SaveButton->isEnabled();
}
