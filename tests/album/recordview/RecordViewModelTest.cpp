// The record view's model: the comment markup, WrapInTags, the page of a record, which links
// are opened, and the picture cache with its limit.

#include "album/project/RecordValues.h"
#include "album/recordview/CommentMarkup.h"
#include "album/recordview/LinkPolicy.h"
#include "album/recordview/PictureCache.h"
#include "album/recordview/RecordPage.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace recordview;

namespace {

QString Resolve(const QString& name) {
  return name.contains("://") ? name : QStringLiteral("/p/Pictures/") + name;
}

}  // namespace

TEST(CommentMarkup, ConvertsInTheDesignedOrder) {
  const struct {
    const char* comment;
    const char* html;
  } cases[] = {
      {"Great ;) day :?: [b]really[/b]",
       "Great <img src=\"smile:15\"> day <img src=\"smile:17\"> <b>really</b>"},
      // Longer codes go before the shorter ones they hold.
      {":? :?: :shock: :o",
       "<img src=\"smile:5\"> <img src=\"smile:17\"> <img src=\"smile:4\"> "
       "<img src=\"smile:3\">"},
      {"8) :| :arrow: :idea: :x: :lol:",
       "<img src=\"smile:6\"> <img src=\"smile:20\"> <img src=\"smile:19\"> <img src=\"smile:18\"> "
       "<img src=\"smile:8\"> <img src=\"smile:7\">"},
      {"[url=http://x.org/a]site[/url]", "<a href=\"http://x.org/a\">site</a>"},
      {"see [url]http://x.org[/url].", "see <a href=\"http://x.org\">http://x.org</a>."},
      {"a lone [url]http://x.org", "a lone url=http://x.org"},
      {"[url=http://x.org no end", "url=http://x.org no end"},
      {"[url=abc[/url]", "url=abc</a>"},  // no "]" before the closing tag
      {"[img]summit.jpg[/img]",
       "<a href=\"/p/Pictures/summit.jpg\"><img src=\"/p/Pictures/summit.jpg\" width=200 "
       "height=200></a>"},
      {"[img]http://x.org/a.png[/img]", "<a href=\"http://x.org/a.png\">http://x.org/a.png</a>"},
      {"[img]summit.jpg", "img=summit.jpg"},
      {"[i]a[/i][u]b[/u][code]c[/code] [B]d[/B]", "<i>a</i><u>b</u><code>c</code> [B]d[/B]"},
      // A tag inside an address is not converted again, and the conversion ends.
      {"[url][url]x[/url]", "<a href=\"[url]x\">[url]x</a>"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertCommentMarkup(QString::fromUtf8(c.comment), Resolve),
              QString::fromUtf8(c.html))
        << c.comment;
}

TEST(CommentMarkup, EverySmileyCodeBecomesItsPicture) {
  for (int i = 0; i < kSmileyCount; ++i)
    EXPECT_EQ(ConvertCommentMarkup(SmileyCode(i), Resolve),
              QStringLiteral("<img src=\"smile:%1\">").arg(i))
        << SmileyCode(i).toStdString();
  EXPECT_EQ(SmileyCode(15), ":wink:");
  EXPECT_EQ(SmileyCode(21), "");
}

TEST(CommentMarkup, WrapInTags) {
  const struct {
    const char* text;
    const char* wrapped;
  } cases[] = {
      {"Hello", "[b]Hello[/b]"}, {"Hello ", "[b]Hello[/b] "},         {"", ""},
      {"x[/b]y", "x[/b]y"},  // already closed: unchanged
      {" ", "[b][/b] "},         {"two\nlines", "[b]two\nlines[/b]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapInTags("[b]", "[/b]", QString::fromUtf8(c.text)), QString::fromUtf8(c.wrapped))
        << c.text;
}

TEST(RecordPage, PictureEntriesAndTheirPaths) {
  EXPECT_EQ(PictureListEntries(" a.jpg; b.jpg ;;\n c.jpg;"), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_TRUE(PictureListEntries("").isEmpty());
  QTemporaryDir project;
  QDir(project.path()).mkpath("Pictures");
  QFile(project.filePath("Pictures/in.jpg")).open(QIODevice::WriteOnly);
  QFile(project.filePath("top.jpg")).open(QIODevice::WriteOnly);
  EXPECT_EQ(ResolvePictureEntry("in.jpg", project.path()), project.filePath("Pictures/in.jpg"));
  EXPECT_EQ(ResolvePictureEntry("top.jpg", project.path()), project.filePath("top.jpg"));
  // A missing picture still has a path: the view shows it as missing.
  EXPECT_EQ(ResolvePictureEntry("gone.jpg", project.path() + "/"), project.filePath("gone.jpg"));
  EXPECT_EQ(ResolvePictureEntry("/elsewhere/x.jpg", project.path()), "/elsewhere/x.jpg");
}

TEST(RecordPage, CommentTrackAndPicturesWithLineBreaks) {
  const QString link = "<a href=\"/p/%1\"><img src=\"/p/%1\" width=200 height=200></a>";
  const QString heading = "<B><font size=18 color=black>%1:</font></b><br>";
  // Comment lines, the track, and four pictures in a view of 700 pixels: three fit in a row.
  EXPECT_EQ(BuildRecordPage("one\r\ntwo\nthree", true,
                            {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}, 700),
            "<html><br>" + heading.arg("Record comment") + "one<br>two<br>three<br><br>" +
                "<BR><BR>" + heading.arg("Track") +
                "<a href=showtrack><img src=\"track\" width=200 height=200></a><br>" +
                heading.arg("Linked pictures") + link.arg("a.jpg") + "&nbsp;" + link.arg("b.jpg") +
                "&nbsp;" + link.arg("c.jpg") + "&nbsp;<br>" + link.arg("d.jpg") + "&nbsp;");
  // No track, no pictures: the comment alone.
  EXPECT_EQ(BuildRecordPage("", false, {}, 700),
            "<html><br>" + heading.arg("Record comment") + "<br><br>");
  // A picture the comment shows already, and one listed twice, are not repeated.
  const QString page =
      BuildRecordPage(link.arg("a.jpg"), false, {"/p/a.jpg", "/p/b.jpg", "/p/b.jpg"}, 2000);
  EXPECT_EQ(page.count(link.arg("a.jpg")), 1);
  EXPECT_EQ(page.count(link.arg("b.jpg")), 1);
  EXPECT_TRUE(page.endsWith(heading.arg("Linked pictures") + link.arg("b.jpg") + "&nbsp;"));
  // Translated headings.
  TRecordPageTexts german{"Kommentar", "Track", "Bilder"};
  EXPECT_TRUE(
      BuildRecordPage("", false, {"/p/a.jpg"}, 700, german).contains(heading.arg("Bilder")));
}

TEST(LinkPolicy, OpensWebAddressesAndTheProjectsPicturesOnly) {
  QTemporaryDir project, elsewhere;
  QDir(project.path()).mkpath("Pictures");
  const QString picture = project.filePath("Pictures/summit.jpg");
  QFile(picture).open(QIODevice::WriteOnly);
  QFile(project.filePath("tool.sh")).open(QIODevice::WriteOnly);
  const QString outside = elsewhere.filePath("other.jpg");
  QFile(outside).open(QIODevice::WriteOnly);
  // A link inside the project that leads out of it.
  QFile::link(outside, project.filePath("Pictures/link.jpg"));

  const struct {
    QString address;
    TLinkAction action;
  } cases[] = {
      {"showtrack", TLinkAction::ShowTrack},
      {"http://example.org/page?a=1", TLinkAction::OpenUrl},
      {"HTTPS://example.org", TLinkAction::OpenUrl},
      {"ftp://example.org/file", TLinkAction::OpenUrl},
      {"mailto:ann@example.org", TLinkAction::OpenUrl},
      {picture, TLinkAction::OpenFile},
      {"summit.jpg", TLinkAction::OpenFile},  // an entry of the project
      {QUrl::fromLocalFile(picture).toString(), TLinkAction::OpenFile},
      {"javascript:alert(1)", TLinkAction::Refuse},
      {"/bin/sh", TLinkAction::Refuse},
      {"/usr/bin/xterm", TLinkAction::Refuse},
      {project.filePath("tool.sh"), TLinkAction::Refuse},  // in the project, but no picture
      {"file:///etc/passwd", TLinkAction::Refuse},
      {QUrl::fromLocalFile(outside).toString(), TLinkAction::Refuse},
      {outside, TLinkAction::Refuse},
      {project.filePath("Pictures/link.jpg"), TLinkAction::Refuse},
      {project.filePath("Pictures/missing.jpg"), TLinkAction::Refuse},
      {"smb://server/share/a.jpg", TLinkAction::Refuse},
      {"http:", TLinkAction::Refuse},
      {"", TLinkAction::Refuse},
  };
  for (const auto& c : cases) {
    const TLinkDecision d = DecideLink(c.address, project.path());
    EXPECT_EQ(int(d.action), int(c.action)) << c.address.toStdString();
    if (d.action == TLinkAction::OpenFile) {
      EXPECT_EQ(d.url, QUrl::fromLocalFile(QFileInfo(picture).canonicalFilePath()));
    }
  }
  EXPECT_EQ(DecideLink("http://example.org/page?a=1", project.path()).url,
            QUrl("http://example.org/page?a=1"));
}

TEST(PictureCache, LimitGrowsWithTheRecordAndHoldsOnEveryInsert) {
  TPictureCache cache;
  const auto paths = [](const char* prefix, int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
      list << QStringLiteral("/p/%1%2.jpg").arg(prefix).arg(i);
    return list;
  };
  cache.ShowRecordPictures(paths("five", 5));
  EXPECT_EQ(cache.Limit(), 15);
  cache.ShowRecordPictures(paths("two", 2));
  EXPECT_EQ(cache.Limit(), 15);  // never shrinks
  EXPECT_EQ(cache.Count(), 7);
  // Images of comments are added one by one; the cache stays within its limit.
  for (const QString& p : paths("comment", 20))
    cache.Add(p);
  EXPECT_EQ(cache.Count(), 15);
  EXPECT_FALSE(cache.Find("/p/five0.jpg"));  // the oldest went first
  EXPECT_TRUE(cache.Find("/p/comment19.jpg"));
  // The record shown keeps its pictures however many others come after.
  cache.ShowRecordPictures(paths("two", 2));
  for (const QString& p : paths("more", 30))
    cache.Add(p);
  EXPECT_EQ(cache.Count(), 15);
  EXPECT_FALSE(cache.Find("/p/two0.jpg"));  // ... until they are the oldest
  cache.ShowRecordPictures(paths("two", 2));
  EXPECT_EQ(cache.Entries().back().path, "/p/two1.jpg");
  EXPECT_LE(cache.Count(), cache.Limit());
}

TEST(PictureCache, ThumbnailsAreDeliveredOnceAndReloaded) {
  TPictureCache cache;
  cache.ShowRecordPictures({"/p/a.jpg", "/p/b.jpg"});
  EXPECT_EQ(cache.NextToLoad(), "/p/a.jpg");
  QImage thumb(200, 200, QImage::Format_RGB32);
  thumb.fill(Qt::red);
  EXPECT_TRUE(cache.Deliver("/p/a.jpg", thumb));
  EXPECT_FALSE(cache.Deliver("/p/a.jpg", thumb));     // loaded already
  EXPECT_FALSE(cache.Deliver("/p/gone.jpg", thumb));  // dropped meanwhile
  EXPECT_EQ(cache.NextToLoad(), "/p/b.jpg");
  EXPECT_TRUE(cache.Deliver("/p/b.jpg", thumb));
  EXPECT_EQ(cache.NextToLoad(), "");
  cache.Reload("/p/a.jpg");
  EXPECT_EQ(cache.NextToLoad(), "/p/a.jpg");
  EXPECT_FALSE(cache.Add("/p/a.jpg"));
}
