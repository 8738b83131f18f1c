#pragma once
// The report engine: a template of ours filled from the report data sets and laid out on pages.
//
// A template is an HTML page (the subset Qt's rich text understands) with two additions:
//   - Row bands: "<!-- band LogBookDataSet -->" ... "<!-- end band -->" repeats what lies between
//     the two markers once per row of the named data set (LogBookDataSet, YearStatDataSet,
//     YearTotalsDataSet, RecordsDataSet). Bands do not nest.
//   - Placeholders: "{name}" inside a band is the field of the band's data set at its row
//     (empty for a name that is not a field); "{DataSet.name}" is that set's field at its
//     first row (or at the current row inside its own band); "{Report.Title}",
//     "{Report.Project}" and "{Report.Date}" (today, short format) anywhere, also without
//     "Report.". Values are HTML-escaped; line breaks of memo texts stay line breaks. A brace
//     that does not open such a name ("td { padding: 2px }") is text.
// There is no scripting.
//
// Pages: A4 portrait, margins of 10 mm, Arial of 13 pixels unless the template says otherwise,
// a footer with the title and "page / pages". Layout is made in pixels of 96 dpi and scaled to
// each device, so the preview, the printer, the PDF and the page images break pages alike.

#include <QDate>
#include <QImage>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QTextDocument;
class TReportData;

struct TReportInfo {
  QString title;    // the template's caption
  QString project;  // the project's name
  QDate date;       // the day of printing
};

class TReportLayout {
 public:
  TReportLayout();
  ~TReportLayout();
  TReportLayout(TReportLayout&&) noexcept;
  TReportLayout& operator=(TReportLayout&&) noexcept;

  // Reads a template; false with the reason (and its line) in error for a band that is not
  // closed, closed twice, nested or names an unknown data set.
  bool Parse(const QString& text, QString* error);
  // Reads a template file (UTF-8); false with the reason in error.
  bool Load(const QString& fileName, QString* error);
  // The filled-in HTML. Each band runs its data set from the first row; afterwards every set
  // stands on its first row again.
  QString Render(TReportData& data, const TReportInfo& info) const;

  struct TNode;

 private:
  std::vector<TNode> fNodes;
};

// A document of the filled-in HTML with the report's default font, ready for the functions below.
std::unique_ptr<QTextDocument> NewReportDocument(const QString& html);

// Lays out doc for pages whose printable area is bodySize (pixels of 96 dpi, footer included)
// and gives the number of pages.
int PaginateReport(QTextDocument& doc, const QSizeF& bodySize);
// The report's page: A4 portrait with margins of 10 mm.
QPageLayout ReportPageLayout();
// The printable area of that page, in pixels of 96 dpi.
QSizeF ReportBodySize();

// Paints every page on device (a printer or a PDF writer) as laid out for its printable area;
// false when painting could not start (the device's file cannot be written).
bool PaintReport(QTextDocument& doc, QPagedPaintDevice& device, const QString& title);
// Writes a PDF (A4, margins of 10 mm); false with the reason in error.
bool WriteReportPdf(QTextDocument& doc, const QString& fileName, const QString& title,
                    QString* error);
// Writes the filled-in HTML as a UTF-8 file; false with the reason in error.
bool WriteReportHtml(const QString& html, const QString& fileName, QString* error);
// The pages as images of an A4 page at dpi (white, with the margins).
std::vector<QImage> ReportPageImages(QTextDocument& doc, const QString& title, double dpi);
// Writes the pages as PNG files: "<file>-1.png", "<file>-2.png", ... for fileName
// "<file>.png"; gives the files written, or none with the reason in error.
QStringList WriteReportImages(QTextDocument& doc, const QString& fileName, const QString& title,
                              double dpi, QString* error);
