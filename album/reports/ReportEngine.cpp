#include "album/reports/ReportEngine.h"

#include "album/reports/ReportDataSets.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

#include <array>
#include <cmath>

struct TReportLayout::TNode {
  enum Kind { Text, Field, Band } kind = Text;
  QString text;  // Text: the HTML; Field: the field's name
  QString set;   // Field: the data set named ("" for the band's, "Report"); Band: its data set
  std::vector<TNode> body;  // Band
};

namespace {

constexpr double kLayoutDpi = 96;
constexpr double kMarginMm = 10;
constexpr double kFooterHeight = 24;  // [px at 96 dpi] below the page's text
constexpr std::array<const char*, 4> kDataSets = {"LogBookDataSet", "YearStatDataSet",
                                                  "YearTotalsDataSet", "RecordsDataSet"};

bool IsDataSetName(const QString& name) {
  for (const char* set : kDataSets)
    if (name == QLatin1String(set)) return true;
  return false;
}

int LineOf(const QString& text, qsizetype position) {
  return int(QStringView(text).left(position).count(QLatin1Char('\n'))) + 1;
}

using TNodes = std::vector<TReportLayout::TNode>;

// Splits HTML into text and placeholders.
void AddText(const QString& text, TNodes& nodes) {
  static const QRegularExpression placeholder(
      QStringLiteral(R"(\{([A-Za-z_][A-Za-z0-9_]*)(?:\.([A-Za-z_][A-Za-z0-9_]*))?\})"));
  qsizetype done = 0;
  const auto addLiteral = [&](qsizetype end) {
    if (end <= done) return;
    if (!nodes.empty() && nodes.back().kind == TReportLayout::TNode::Text)
      nodes.back().text += text.mid(done, end - done);
    else
      nodes.push_back({TReportLayout::TNode::Text, text.mid(done, end - done), {}, {}});
  };
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString set, name = m.captured(1);
    if (m.hasCaptured(2)) {
      set = name;
      name = m.captured(2);
      // Not one of ours: text as typed.
      if (set != QLatin1String("Report") && !IsDataSetName(set)) continue;
    }
    addLiteral(m.capturedStart());
    nodes.push_back({TReportLayout::TNode::Field, name, set, {}});
    done = m.capturedEnd();
  }
  addLiteral(text.size());
}

QString HtmlText(const QString& value) {
  QString html = value.toHtmlEscaped();
  html.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
  html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  html.remove(QLatin1Char('\r'));
  return html;
}

QString GlobalText(const QString& name, const TReportInfo& info) {
  if (name.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) return info.title;
  if (name.compare(QLatin1String("Project"), Qt::CaseInsensitive) == 0) return info.project;
  if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
    return QLocale().toString(info.date, QLocale::ShortFormat);
  return {};
}

void RenderNodes(const TNodes& nodes, TReportData& data, const TReportInfo& info,
                 TReportDataSet* band, QString& out) {
  for (const TReportLayout::TNode& node : nodes) {
    switch (node.kind) {
      case TReportLayout::TNode::Text:
        out += node.text;
        break;
      case TReportLayout::TNode::Field: {
        QString value;
        if (node.set.isEmpty())
          value = band ? band->Text(node.text) : GlobalText(node.text, info);
        else if (node.set == QLatin1String("Report"))
          value = GlobalText(node.text, info);
        else if (TReportDataSet* set = data.DataSet(node.set))
          value = set->Text(node.text);
        out += HtmlText(value);
        break;
      }
      case TReportLayout::TNode::Band: {
        TReportDataSet* set = data.DataSet(node.set);
        if (!set) break;
        for (set->First(); !set->Eof(); set->Next()) RenderNodes(node.body, data, info, set, out);
        set->First();
        break;
      }
    }
  }
}

// Paints page `page` of doc, laid out for pages of body (footer included), with the painter in
// layout pixels at the top left of the printable area.
void DrawPage(QPainter& painter, QTextDocument& doc, int page, int pages, const QSizeF& body,
              const QString& title) {
  const double height = doc.pageSize().height();
  painter.save();
  painter.setClipRect(QRectF(0, 0, body.width(), height));
  painter.translate(0, -page * height);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, page * height, body.width(), height);
  context.palette.setColor(QPalette::Text, Qt::black);
  doc.documentLayout()->draw(&painter, context);
  painter.restore();

  painter.save();
  QFont font = doc.defaultFont();
  font.setPixelSize(10);
  painter.setFont(font);
  painter.setPen(QPen(Qt::darkGray, 0.5));
  const double top = body.height() - kFooterHeight + 8;
  painter.drawLine(QPointF(0, top), QPointF(body.width(), top));
  const QRectF line(0, top + 2, body.width(), kFooterHeight - 10);
  painter.setPen(Qt::black);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
  painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
  painter.restore();
}

}  // namespace

TReportLayout::TReportLayout() = default;
TReportLayout::~TReportLayout() = default;
TReportLayout::TReportLayout(TReportLayout&&) noexcept = default;
TReportLayout& TReportLayout::operator=(TReportLayout&&) noexcept = default;

bool TReportLayout::Parse(const QString& text, QString* error) {
  static const QRegularExpression marker(
      QStringLiteral(R"(<!--\s*(?:band\s+([A-Za-z_][A-Za-z0-9_]*)|(end\s+band))\s*-->)"),
      QRegularExpression::CaseInsensitiveOption);
  const auto fail = [&](qsizetype position, const QString& why) {
    if (error) *error = QStringLiteral("Line %1: %2").arg(LineOf(text, position)).arg(why);
    fNodes.clear();
    return false;
  };
  TNodes nodes;
  TNode band;
  bool inBand = false;
  qsizetype bandStart = 0;
  qsizetype done = 0;
  for (auto it = marker.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    AddText(text.mid(done, m.capturedStart() - done), inBand ? band.body : nodes);
    done = m.capturedEnd();
    if (m.hasCaptured(1)) {
      const QString set = m.captured(1);
      if (inBand) return fail(m.capturedStart(), QStringLiteral("bands do not nest"));
      if (!IsDataSetName(set))
        return fail(m.capturedStart(), QStringLiteral("unknown data set \"%1\"").arg(set));
      band = TNode{TNode::Band, {}, set, {}};
      inBand = true;
      bandStart = m.capturedStart();
    } else {
      if (!inBand) return fail(m.capturedStart(), QStringLiteral("\"end band\" without a band"));
      nodes.push_back(std::move(band));
      inBand = false;
    }
  }
  if (inBand)
    return fail(bandStart, QStringLiteral("the band of %1 is not closed").arg(band.set));
  AddText(text.mid(done), nodes);
  fNodes = std::move(nodes);
  return true;
}

bool TReportLayout::Load(const QString& fileName, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
    return false;
  }
  QString why;
  if (Parse(QString::fromUtf8(file.readAll()), &why)) return true;
  if (error) *error = QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), why);
  return false;
}

QString TReportLayout::Render(TReportData& data, const TReportInfo& info) const {
  for (const auto& set : data.DataSets()) set->First();
  QString out;
  RenderNodes(fNodes, data, info, nullptr, out);
  return out;
}

std::unique_ptr<QTextDocument> NewReportDocument(const QString& html) {
  auto doc = std::make_unique<QTextDocument>();
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  doc->setDefaultFont(font);
  doc->setDocumentMargin(0);
  doc->setHtml(html);
  return doc;
}

QPageLayout ReportPageLayout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                     QPageLayout::Millimeter);
}

QSizeF ReportBodySize() {
  const QRectF mm = ReportPageLayout().paintRect(QPageLayout::Millimeter);
  return QSizeF(mm.width() / 25.4 * kLayoutDpi, mm.height() / 25.4 * kLayoutDpi);
}

int PaginateReport(QTextDocument& doc, const QSizeF& bodySize) {
  const QSizeF page(bodySize.width(), bodySize.height() - kFooterHeight);
  // Devices round their page to whole device pixels: a difference below a layout pixel is the
  // same page and needs no new layout (which takes long for a long report).
  const QSizeF old = doc.pageSize();
  if (std::abs(old.width() - page.width()) >= 0.5 || std::abs(old.height() - page.height()) >= 0.5)
    doc.setPageSize(page);
  return doc.pageCount();
}

bool PaintReport(QTextDocument& doc, QPagedPaintDevice& device, const QString& title) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const double scale = device.logicalDpiX() / kLayoutDpi;
  const QSizeF body(device.width() / scale, device.height() / scale);
  const int pages = PaginateReport(doc, body);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) device.newPage();
    painter.save();
    painter.scale(scale, scale);
    DrawPage(painter, doc, page, pages, body, title);
    painter.restore();
  }
  return painter.end();
}

bool WriteReportPdf(QTextDocument& doc, const QString& fileName, const QString& title,
                    QString* error) {
  {
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly)) {
      if (error) *error = QStringLiteral("%1: %2").arg(fileName, probe.errorString());
      return false;
    }
  }
  QPdfWriter writer(fileName);
  writer.setPageLayout(ReportPageLayout());
  writer.setResolution(300);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("odyssa"));
  if (!PaintReport(doc, writer, title)) {
    if (error) *error = QStringLiteral("%1: could not write the PDF").arg(fileName);
    return false;
  }
  return true;
}

bool WriteReportHtml(const QString& html, const QString& fileName, QString* error) {
  QSaveFile file(fileName);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(html.toUtf8());
    if (file.commit()) return true;
  }
  if (error) *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
  return false;
}

std::vector<QImage> ReportPageImages(QTextDocument& doc, const QString& title, double dpi) {
  const QPageLayout layout = ReportPageLayout();
  const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
  const QSize pixels(qRound(paper.width() / 25.4 * dpi), qRound(paper.height() / 25.4 * dpi));
  const QSizeF body = ReportBodySize();
  const int pages = PaginateReport(doc, body);
  std::vector<QImage> images;
  for (int page = 0; page < pages; ++page) {
    QImage image(pixels, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double margin = kMarginMm / 25.4 * dpi;
    painter.translate(margin, margin);
    painter.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
    DrawPage(painter, doc, page, pages, body, title);
    painter.end();
    images.push_back(std::move(image));
  }
  return images;
}

QStringList WriteReportImages(QTextDocument& doc, const QString& fileName, const QString& title,
                              double dpi, QString* error) {
  const QFileInfo info(fileName);
  const QString stem = info.dir().filePath(info.completeBaseName());
  QStringList written;
  int page = 0;
  for (const QImage& image : ReportPageImages(doc, title, dpi)) {
    const QString name = QStringLiteral("%1-%2.png").arg(stem).arg(++page);
    if (!image.save(name, "PNG")) {
      if (error) *error = QStringLiteral("%1: could not be written").arg(name);
      return {};
    }
    written << name;
  }
  return written;
}
