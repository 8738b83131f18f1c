#include "album/common/XmlText.h"

QString EscapeXmlText(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] != u'<' && text[i] != u'>' && text[i] != u'"') ++i;
  if (i == n) return text.toString();
  QString out;
  out.reserve(n + 16);
  out += text.first(i);
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'<')
      out += QLatin1String("&lt;");
    else if (c == u'>')
      out += QLatin1String("&gt;");
    else if (c == u'"')
      out += QLatin1String("&quot;");
    else
      out += c;
  }
  return out;
}

QString UnescapeXmlText(QStringView text) {
  qsizetype i = text.indexOf(u'&');
  if (i < 0) return text.toString();
  QString out;
  out.reserve(text.size());
  out += text.first(i);
  const qsizetype n = text.size();
  while (i < n) {
    const QChar c = text[i];
    if (c == u'&') {
      const QStringView rest = text.sliced(i);
      if (rest.startsWith(QLatin1String("&lt;"))) {
        out += u'<';
        i += 4;
        continue;
      }
      if (rest.startsWith(QLatin1String("&gt;"))) {
        out += u'>';
        i += 4;
        continue;
      }
      if (rest.startsWith(QLatin1String("&quot;"))) {
        out += u'"';
        i += 6;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

QString EscapeXmlText(const QString& text) {
  for (QChar c : text)
    if (c == u'<' || c == u'>' || c == u'"') return EscapeXmlText(QStringView(text));
  return text;
}

QString UnescapeXmlText(const QString& text) {
  return text.contains(u'&') ? UnescapeXmlText(QStringView(text)) : text;
}
