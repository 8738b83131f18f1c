#include "album/ui/MapServerEditDialog.h"

#include "album/locale/Localization.h"
#include "album/maps/TileStore.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("MapServerEditor"), QLatin1String(item), QString::fromUtf8(text));
}

QIcon Swatch(TColor c) {
  QPixmap pixmap(16, 12);
  pixmap.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
  return QIcon(pixmap);
}

const char* const kStandardColors[] = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy",
                                       "clPurple", "clTeal",  "clGray",  "clSilver", "clRed",
                                       "clLime",  "clYellow", "clBlue",  "clFuchsia", "clAqua",
                                       "clWhite"};

}  // namespace

TMapServerEditDlg::TMapServerEditDlg(const TTileServer& server, bool isNew, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MapServerEditDlg"));
  setWindowTitle(T("Caption", "Map Server Editor"));
  auto* form = new QFormLayout;
  Name = new QLineEdit(server.Name, this);
  UrlPattern = new QLineEdit(server.UrlPattern, this);
  UrlPattern->setPlaceholderText(QStringLiteral("https://tile.example.org/{z}/{x}/{y}.png"));
  UrlPattern->setMinimumWidth(420);
  UserAgent = new QLineEdit(server.UserAgent, this);
  UserAgent->setPlaceholderText(DefaultTileUserAgent());
  Referer = new QLineEdit(server.Referer, this);
  Attribution = new QLineEdit(server.Attribution, this);
  DownloadIntervalEdit = new QSpinBox(this);
  DownloadIntervalEdit->setRange(20, 10000);
  DownloadIntervalEdit->setSingleStep(50);
  DownloadIntervalEdit->setValue(std::clamp(server.DownloadInterval, 20, 10000));
  MaxZoomEdit = new QSpinBox(this);
  MaxZoomEdit->setRange(0, 20);
  MaxZoomEdit->setValue(server.MaxZoom);
  Active = new QCheckBox(this);
  Active->setChecked(isNew || server.Active);
  WPColor = new QComboBox(this);
  for (const char* name : kStandardColors) {
    const TColor c = ColorFromName(QLatin1String(name), 0);
    WPColor->addItem(Swatch(c), QString::fromLatin1(name).mid(2), QVariant::fromValue(uint(c)));
  }
  int index = WPColor->findData(QVariant::fromValue(uint(server.WaypointsColor)));
  if (index < 0) {
    WPColor->addItem(Swatch(server.WaypointsColor), ColorToName(server.WaypointsColor),
                     QVariant::fromValue(uint(server.WaypointsColor)));
    index = WPColor->count() - 1;
  }
  WPColor->setCurrentIndex(index);
  auto* custom = new QPushButton(T("CustomColor", "Custom..."), this);
  connect(custom, &QPushButton::clicked, this, [this] {
    const uint c = WPColor->currentData().toUInt();
    const QColor chosen = QColorDialog::getColor(
        QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)), this);
    if (!chosen.isValid()) return;
    const TColor value = TColor(chosen.red()) | TColor(chosen.green()) << 8 | TColor(chosen.blue()) << 16;
    WPColor->addItem(Swatch(value), ColorToName(value), QVariant::fromValue(uint(value)));
    WPColor->setCurrentIndex(WPColor->count() - 1);
  });
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(WPColor, 1);
  colorRow->addWidget(custom);
  CacheFolder = new QLabel(this);
  CacheFolder->setTextInteractionFlags(Qt::TextBrowserInteraction);
  connect(CacheFolder, &QLabel::linkActivated, this, [](const QString& link) {
    QDir().mkpath(link);
    QDesktopServices::openUrl(QUrl::fromLocalFile(link));
  });
  connect(UrlPattern, &QLineEdit::textChanged, this, &TMapServerEditDlg::UpdateCacheFolder);

  form->addRow(T("NameLabel", "Name:"), Name);
  form->addRow(T("UrlLabel", "URL:"), UrlPattern);
  form->addRow(T("UserAgentLabel", "User-Agent:"), UserAgent);
  form->addRow(T("RefererLabel", "Referer:"), Referer);
  form->addRow(T("AttributionLabel", "Attribution:"), Attribution);
  form->addRow(T("DownloadIntervalLabel", "Download interval (ms):"), DownloadIntervalEdit);
  form->addRow(T("MaxZoomLabel", "Highest zoom:"), MaxZoomEdit);
  form->addRow(T("ActiveLabel", "Active:"), Active);
  form->addRow(T("CacheFolderLabel", "Cache Folder:"), CacheFolder);
  form->addRow(T("WaypointsColorLabel", "Waypoints Color:"), colorRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  UpdateCacheFolder();
}

void TMapServerEditDlg::UpdateCacheFolder() {
  const QString folder =
      maps::TTileStore(maps::TileCacheRoot(), UrlPattern->text()).CacheDir();
  CacheFolder->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(folder.toHtmlEscaped(), QDir::toNativeSeparators(folder).toHtmlEscaped()));
}

void TMapServerEditDlg::Store(TTileServer& server) const {
  server.Name = Name->text();
  server.UrlPattern = UrlPattern->text().trimmed();
  server.UserAgent = UserAgent->text();
  server.Referer = Referer->text();
  server.Attribution = Attribution->text();
  server.Active = Active->isChecked();
  server.DownloadInterval = DownloadIntervalEdit->value();
  server.MaxZoom = MaxZoomEdit->value();
  server.WaypointsColor = TColor(WPColor->currentData().toUInt());
}
