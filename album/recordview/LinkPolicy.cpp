#include "album/recordview/LinkPolicy.h"

#include "album/maps/PictureMarker.h"

#include <QFileInfo>

namespace recordview {

bool IsPictureFileName(const QString& name) {
  static const QStringList kSuffixes = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp"};
  return kSuffixes.contains(QFileInfo(name).suffix().toLower());
}

TLinkDecision DecideLink(const QString& address, const QString& projectFolder) {
  const QString a = address.trimmed();
  if (a == QLatin1String("showtrack")) return {TLinkAction::ShowTrack, {}};
  if (a.isEmpty()) return {};
  const QUrl url(a, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid()) {
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ftp")) &&
        !url.host().isEmpty())
      return {TLinkAction::OpenUrl, url};
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
      return {TLinkAction::OpenUrl, url};
  }
  // A file: by "file:" address, by path or by a project entry. A one-letter scheme is a
  // Windows drive ("C:\..."), not an address.
  QString file;
  if (scheme == QLatin1String("file"))
    file = QUrl(a).toLocalFile();
  else if (scheme.size() <= 1)
    file = a;
  if (file.isEmpty() || !IsPictureFileName(file)) return {};
  const QString path = maps::PictureToOpen(file, projectFolder);
  if (path.isEmpty()) return {};
  return {TLinkAction::OpenFile, QUrl::fromLocalFile(path)};
}

}  // namespace recordview
