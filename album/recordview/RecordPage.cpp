#include "album/recordview/RecordPage.h"

#include "album/project/ProjectPaths.h"
#include "album/project/ProjectPictures.h"

namespace recordview {

namespace {

QString Heading(const QString& caption) {
  return QStringLiteral("<B><font size=18 color=black>") + caption +
         QStringLiteral(":</font></b><br>");
}

}  // namespace

QString ResolvePictureEntry(const QString& entry, const QString& projectFolder) {
  const QString found = project::FindPicture(entry, projectFolder);
  if (!found.isEmpty()) return found;
  return project::WithoutTrailingSeparator(projectFolder) + u'/' + entry;
}

QString BuildRecordPage(const QString& convertedComment, bool showTrack,
                        const QStringList& pictureFiles, int clientWidth,
                        const TRecordPageTexts& texts) {
  QString comment = convertedComment;
  comment.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  comment.replace(u'\n', QStringLiteral("<br>"));
  comment.replace(u'\r', QStringLiteral("<br>"));
  QString page =
      QStringLiteral("<html><br>") + Heading(texts.comment) + comment + QStringLiteral("<br><br>");
  if (showTrack)
    page += QStringLiteral("<BR><BR>") + Heading(texts.track) +
            QStringLiteral("<a href=showtrack><img src=\"track\" width=200 height=200></a><br>");

  QString links;
  int added = 0;
  int width = 200;
  for (const QString& path : pictureFiles) {
    const QString link = QStringLiteral("<a href=\"") + path + QStringLiteral("\"><img src=\"") +
                         path + QStringLiteral("\" width=200 height=200></a>");
    if (page.contains(link) || links.contains(link)) continue;
    links += link + QStringLiteral("&nbsp;");
    ++added;
    width += 200;
    if (width > clientWidth - 20) {
      links += QStringLiteral("<br>");
      width = 200;
    }
  }
  if (added > 0) page += Heading(texts.pictures) + links;
  return page;
}

}  // namespace recordview
