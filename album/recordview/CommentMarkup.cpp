#include "album/recordview/CommentMarkup.h"

#include <array>

namespace recordview {

namespace {

constexpr std::array<const char*, kSmileyCount> kSmileyCodes = {
    ":D",     ":)",     ":(",  ":o",     ":shock:", ":?",      "8)",
    ":lol:",  ":x:",    ":P",  ":oops:", ":cry:",   ":evil:",  ":twisted:",
    ":roll:", ":wink:", ":!:", ":?:",    ":idea:",  ":arrow:", ":|"};

// Replaces every "<open>X<close>" (X up to the first close after open) by make(X), leaving the
// close tag in place when keepClose; an open tag without a later close becomes orphan. The
// scan goes on after each replacement, so text that make() brings in is not scanned again.
void ReplacePairs(QString& s, const QString& open, const QString& close, const QString& orphan,
                  bool keepClose, const std::function<QString(const QString&)>& make) {
  qsizetype from = 0;
  while (true) {
    const qsizetype at = s.indexOf(open, from);
    if (at < 0) return;
    const qsizetype end = s.indexOf(close, at + open.size());
    if (end < 0) {
      s.replace(at, open.size(), orphan);
      from = at + orphan.size();
      continue;
    }
    const QString inner = s.mid(at + open.size(), end - at - open.size());
    const QString made = make(inner);
    const qsizetype cut = keepClose ? end : end + close.size();
    s.replace(at, cut - at, made);
    from = at + made.size() + (keepClose ? close.size() : 0);
  }
}

}  // namespace

QString SmileyCode(int index) {
  return index >= 0 && index < kSmileyCount ? QString::fromLatin1(kSmileyCodes[std::size_t(index)])
                                            : QString();
}

QString ConvertCommentMarkup(const QString& text,
                             const std::function<QString(const QString&)>& resolvePicture) {
  QString s = text;
  s.replace(QStringLiteral(";)"), QStringLiteral(":wink:"));
  for (int i = kSmileyCount - 1; i >= 0; --i)
    s.replace(SmileyCode(i), QStringLiteral("<img src=\"smile:%1\">").arg(i));

  const QString urlClose = QStringLiteral("[/url]");
  ReplacePairs(s, QStringLiteral("[url]"), urlClose, QStringLiteral("url="), true,
               [](const QString& address) -> QString {
                 return QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + address;
               });
  // "[url=A]T": the address ends at the first "]" before the closing tag.
  {
    const QString open = QStringLiteral("[url=");
    qsizetype from = 0;
    while (true) {
      const qsizetype at = s.indexOf(open, from);
      if (at < 0) break;
      const qsizetype end = s.indexOf(urlClose, at + open.size());
      const qsizetype bracket = s.indexOf(u']', at + open.size());
      if (end < 0 || bracket < 0 || bracket > end) {
        s.replace(at, open.size(), QStringLiteral("url="));
        from = at + 4;
        continue;
      }
      const QString address = s.mid(at + open.size(), bracket - at - open.size());
      const QString caption = s.mid(bracket + 1, end - bracket - 1);
      const QString made = QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + caption;
      s.replace(at, end - at, made);
      from = at + made.size() + urlClose.size();
    }
  }
  s.replace(urlClose, QStringLiteral("</a>"));

  ReplacePairs(s, QStringLiteral("[img]"), QStringLiteral("[/img]"), QStringLiteral("img="), false,
               [&resolvePicture](const QString& name) -> QString {
                 const QString full = resolvePicture ? resolvePicture(name) : name;
                 QString made = QStringLiteral("<a href=\"") + full + QStringLiteral("\">");
                 if (name.contains(QStringLiteral("://")))
                   made += name;
                 else
                   made += QStringLiteral("<img src=\"") + full +
                           QStringLiteral("\" width=200 height=200>");
                 return made + QStringLiteral("</a>");
               });
  s.remove(QStringLiteral("[/img]"));

  for (const char* tag : {"b", "u", "i", "code"}) {
    const QString name = QLatin1String(tag);
    s.replace(u'[' + name + u']', u'<' + name + u'>');
    s.replace(QStringLiteral("[/") + name + u']', QStringLiteral("</") + name + u'>');
  }
  return s;
}

QString WrapInTags(const QString& open, const QString& close, const QString& text) {
  if (text.isEmpty() || text.contains(close)) return text;
  if (text.endsWith(u' ')) return open + text.chopped(1) + close + u' ';
  return open + text + close;
}

}  // namespace recordview
