#pragma once
// Texts between the device tool's single-byte (Windows-1252) model texts and the widgets; every
// text a user sees passes the translation table on its way.

#include "devtool/core/Translation.h"
#include "platform/Windows1252.h"

#include <QString>
#include <string>
#include <string_view>

// A text shown to the user: translated, then decoded.
inline QString T(std::string_view english) {
  const std::string text = Tr(english);
  return platform::DecodeWindows1252(QByteArrayView(text.data(), qsizetype(text.size())));
}
// A model text shown as it is (data, not a label).
inline QString Shown(std::string_view text) {
  return platform::DecodeWindows1252(QByteArrayView(text.data(), qsizetype(text.size())));
}
// What the user typed, as the model's single-byte text.
inline std::string Typed(const QString& text) {
  const QByteArray bytes = platform::EncodeWindows1252(text);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}
// File names: UTF-8.
inline QString PathText(const std::string& path) {
  return QString::fromStdString(path);
}
inline std::string PathOf(const QString& path) {
  return path.toStdString();
}
