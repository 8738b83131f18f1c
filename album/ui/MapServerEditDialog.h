#pragma once
// The tile server editor: name, URL pattern, User-Agent, Referer, attribution, active, the
// pause between downloads, the highest zoom, the waypoint colour, and the cache folder the
// server's tiles go to (a link that opens it).

#include "album/maps/TileServer.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TMapServerEditDlg : public QDialog {
  Q_OBJECT
 public:
  // isNew: the OK button appends a server (the caller does the appending).
  TMapServerEditDlg(const TTileServer& server, bool isNew, QWidget* parent = nullptr);
  // The edited values into server.
  void Store(TTileServer& server) const;

  QLineEdit* Name;
  QLineEdit* UrlPattern;
  QLineEdit* UserAgent;
  QLineEdit* Referer;
  QLineEdit* Attribution;
  QCheckBox* Active;
  QSpinBox* DownloadIntervalEdit;
  QSpinBox* MaxZoomEdit;
  QComboBox* WPColor;
  QLabel* CacheFolder;

 private:
  void UpdateCacheFolder();
};
