// The report engine: bands and placeholders of a template, its errors, pages; and every shipped
// template filled from the demo projects, written to PDF (read back with pdftotext) and HTML.

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/reports/ReportDataSets.h"
#include "album/reports/ReportEngine.h"
#include "album/reports/ReportTemplates.h"
#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

constexpr char kLogBook[] = R"(<logbook projecttype="air">
  <table name="logbook">
    <field name="date" dataType="date"/>
    <field name="location" dataType="string"/>
    <field name="description" dataType="memo"/>
    <statistics Name="year" showtotal="true">
      <groupby fieldname="date" datepart="year"/><count/>
    </statistics>
  </table>
</logbook>)";

// The page number of a footer as pdftotext gives it (blanks may go).
QRegularExpression PageFooter(int page, int pages) {
  return QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(page).arg(pages));
}

// The text of a PDF; ligatures as their letters.
QString PdfText(const QString& pdf) {
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  if (!text.waitForFinished(20000)) return {};
  return QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

class ReportEngineTest : public ::testing::Test {
 protected:
  ReportEngineTest() {
    TXmlDocument doc;
    doc.Parse(QByteArray(kLogBook));
    def.LoadFromNode(doc.Root(), false, doc);
  }
  TTableDef& Table() { return def.tables[0]; }
  void Add(int year, const QString& location, const QString& description = {}) {
    TTableDataRow& row = Table().Data.Row(Table().Data.Append());
    row[0] = TDateValue{EncodeDate(year, 1, 1)};
    row[1] = location;
    row[2] = description;
  }
  QString Render(const QString& text) {
    TReportLayout layout;
    QString error;
    EXPECT_TRUE(layout.Parse(text, &error)) << error.toStdString();
    TReportData data(&Table());
    return layout.Render(data, {"Title", "Project", QDate(2024, 2, 29)});
  }

  TLogBookDef def;
};

TEST_F(ReportEngineTest, BandsRepeatPerRowAndPlaceholdersAreFilledAndEscaped) {
  Add(2012, "B<&>", "one\r\ntwo");
  Add(2011, "A");
  EXPECT_EQ(Render("<!-- band LogBookDataSet -->[{location}|{description}|{nofield}]<!-- end band -->"),
            "[A||][B&lt;&amp;&gt;|one<br/>two|]");
  // Bands of the statistics; a set named outside its band is at its first row; the report's
  // own values; braces that name nothing of ours stay text.
  EXPECT_EQ(Render("{Report.Title}/{Project} <!--BAND YearStatDataSet-->{groupfield1}:{field1} "
                   "<!--  end   band  -->{LogBookDataSet.location} {YearTotalsDataSet.field1} "
                   "td { padding: 2px } {Foo.bar} {}"),
            "Title/Project 2011:1 2012:1 A 2 td { padding: 2px } {Foo.bar} {}");
}

TEST_F(ReportEngineTest, BrokenBandsAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } const cases[] = {
      {"a\n<!-- band LogBookDataSet -->\n<!-- band RecordsDataSet -->", "Line 3: bands do not nest"},
      {"\n\n<!-- band LogBookDataSet -->x", "Line 3: the band of LogBookDataSet is not closed"},
      {"<!-- band Flights -->x<!-- end band -->", "Line 1: unknown data set \"Flights\""},
      {"x\n<!-- end band -->", "Line 2: \"end band\" without a band"},
  };
  for (const Case& c : cases) {
    TReportLayout layout;
    QString error;
    EXPECT_FALSE(layout.Parse(QLatin1String(c.text), &error)) << c.text;
    EXPECT_EQ(error, QLatin1String(c.error));
  }
  TReportLayout layout;
  QString error;
  EXPECT_FALSE(layout.Load("/nonexistent/x-air-en.ort", &error));
  EXPECT_TRUE(error.contains("/nonexistent/x-air-en.ort"));
}

TEST_F(ReportEngineTest, LongReportsBreakIntoPagesWithTheHeaderOnEach) {
  for (int i = 0; i < 200; ++i) Add(2000 + i % 20, QStringLiteral("Site %1").arg(i));
  const QString html = Render(
      "<table><thead><tr><th>Launch site</th></tr></thead>"
      "<!-- band LogBookDataSet --><tr><td>{location}</td></tr><!-- end band --></table>");
  auto doc = NewReportDocument(html);
  const int pages = PaginateReport(*doc, ReportBodySize());
  EXPECT_GE(pages, 3);
  const std::vector<QImage> images = ReportPageImages(*doc, "Title", 50);
  ASSERT_EQ(int(images.size()), pages);
  EXPECT_EQ(images[0].size(), QSize(413, 585));  // A4 at 50 dpi

  QTemporaryDir dir;
  QString error;
  const QString pdf = dir.filePath("long.pdf");
  ASSERT_TRUE(WriteReportPdf(*doc, pdf, "Title", &error)) << error.toStdString();
  const QStringList pageTexts = PdfText(pdf).split('\f');
  ASSERT_EQ(pageTexts.size(), pages + 1);  // a form feed ends each page
  for (int p = 0; p < pages; ++p) {
    EXPECT_TRUE(pageTexts[p].contains("Launch site")) << "page " << p + 1;
    EXPECT_TRUE(pageTexts[p].contains(PageFooter(p + 1, pages))) << "page " << p + 1;
  }
  EXPECT_TRUE(pageTexts[0].contains("Site 0"));
  EXPECT_TRUE(pageTexts[pages - 1].contains("Site 199"));
  // Every record once.
  EXPECT_EQ(pageTexts.join(QString()).count(QRegularExpression("Site \\d+\\b")), 200);

  EXPECT_FALSE(WriteReportPdf(*doc, dir.filePath("no/such/folder/x.pdf"), "Title", &error));
  EXPECT_FALSE(error.isEmpty());
  const QStringList files = WriteReportImages(*doc, dir.filePath("page.png"), "Title", 30, &error);
  EXPECT_EQ(files.size(), pages);
  EXPECT_TRUE(QFile::exists(dir.filePath("page-1.png")));
}

// ---- the shipped templates on the demo projects

struct DemoProject {
  TLocalizationItems translations;
  TOptions options{translations};
  TLogBookDef def;
  explicit DemoProject(const QString& name) {
    const QString file =
        platform::DataFolder() + QStringLiteral("/demo/%1/%1.tra").arg(name);
    LoadProjectLogBook(def, file, platform::DataFolder(), options, translations);
  }
};

TEST(ShippedReportsTest, EveryShippedTemplateFillsTheDemoProjectToPdfAndHtml) {
  struct Case {
    const char* project;
    bool air;
    const char* language;
    const char* caption;
    QStringList texts;  // all on page 1
  };
  // The air demo: 4 flights (2010-01-21, 2019-06-15 twice, 2024-09-15), the longest 481.4 km
  // from "Cross-country"; the ground demo: one walk.
  const Case cases[] = {
      {"Demo Flights", true, "en", "Logbook", {"Logbook", "Launch site", "D3P", "Triangle", "03:31", "50.91"}},
      {"Demo Flights", true, "de", "Flugbuch", {"Flugbuch", "Startplatz", "D3P", "Triangle", "03:31"}},
      {"Demo Flights", true, "en", "Flights by year", {"Flights by year", "2010", "2019", "2024", "Total", "548.57"}},
      {"Demo Flights", true, "de", "Flüge nach Jahr", {"Flüge nach Jahr", "2019", "2024", "Summe"}},
      {"Demo Flights", true, "en", "Personal records", {"Personal records", "Longest flight", "481.4", "05:29", "Cross-country"}},
      {"Demo Flights", true, "de", "Persönliche Rekorde", {"Persönliche Rekorde", "481.4", "Cross-country"}},
      {"Demo Walks", false, "en", "Logbook", {"Logbook", "Cerknica lake walk", "00:41", "1.91"}},
      {"Demo Walks", false, "de", "Tourenbuch", {"Tourenbuch", "Cerknica lake walk"}},
      {"Demo Walks", false, "en", "Trips by year", {"Trips by year", "2010", "Total", "1.91"}},
      {"Demo Walks", false, "de", "Touren nach Jahr", {"Touren nach Jahr", "2010", "Summe"}},
      {"Demo Walks", false, "en", "Personal records", {"Longest trip", "1.91", "Cerknica lake walk"}},
      {"Demo Walks", false, "de", "Persönliche Rekorde", {"Persönliche Rekorde", "Cerknica lake walk"}},
  };
  QTemporaryDir dir;
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " " + c.language + " " + c.caption);
    DemoProject demo(QLatin1String(c.project));
    const auto templates =
        SuitableReportTemplates(InstalledReportsFolder(), QString(), c.air, QLatin1String(c.language));
    EXPECT_EQ(templates.size(), 3u);
    const auto found = std::find_if(templates.begin(), templates.end(), [&](const auto& t) {
      return t.caption == QString::fromUtf8(c.caption);
    });
    ASSERT_NE(found, templates.end());
    TReportLayout layout;
    QString error;
    ASSERT_TRUE(layout.Load(found->path, &error)) << error.toStdString();
    TReportData data(&demo.def.tables[0]);
    const QString html = layout.Render(data, {found->caption, c.project, QDate(2026, 1, 2)});
    auto doc = NewReportDocument(html);
    const QString pdf = dir.filePath(QStringLiteral("r%1.pdf").arg(checked));
    ASSERT_TRUE(WriteReportPdf(*doc, pdf, found->caption, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    EXPECT_EQ(text.count('\f'), 1) << "one page";
    EXPECT_TRUE(text.contains(PageFooter(1, 1)));
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.project)));
    for (const QString& expected : c.texts)
      EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n"
                                           << text.toStdString();
    EXPECT_FALSE(text.contains('{')) << "a placeholder left:\n" << text.toStdString();

    const QString htmlFile = dir.filePath(QStringLiteral("r%1.html").arg(checked));
    ASSERT_TRUE(WriteReportHtml(html, htmlFile, &error));
    QFile written(htmlFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString back = QString::fromUtf8(written.readAll());
    for (const QString& expected : c.texts) EXPECT_TRUE(back.contains(expected.toHtmlEscaped()));
    ++checked;
  }
  // Every shipped template is among the cases.
  EXPECT_EQ(AllReportTemplates(InstalledReportsFolder(), QString()).size(), std::size_t(checked));
}

}  // namespace
