#pragma once
// Text in the album's XML-like files. The files escape only "<", ">" and '"'; a bare "&" is
// written as it is, and any other "&...;" read from a file is kept literally.

#include <QString>
#include <QStringView>

// "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;"; "&" is never escaped.
QString EscapeXmlText(QStringView text);
// Reverses exactly those three; every other "&..." stays as it is.
QString UnescapeXmlText(QStringView text);
// Overloads for whole strings: a text with nothing to change is handed back shared, not copied.
QString EscapeXmlText(const QString& text);
QString UnescapeXmlText(const QString& text);
