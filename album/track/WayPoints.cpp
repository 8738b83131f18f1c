#include "album/track/WayPoints.h"

#include "album/common/NumberText.h"
#include "album/track/GpxFile.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>

namespace {

double Number(const char* text, const char* what) {
  double value = 0;
  if (!TryPointStrToFloat(text, std::strlen(text), value))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value (" +
                        what + ")");
  return value;
}

// Waypoint files without a declared encoding: UTF-8, or Windows-1252 when the bytes say so.
QByteArray AsUtf8(const QByteArray& bytes) {
  if (bytes.left(200).contains("encoding=")) return bytes;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? platform::DecodeWindows1252(bytes).toUtf8() : bytes;
}

}  // namespace

void TGpsWayPoint::Assign(const TGpsPoint& source) {
  TGpsPoint::Assign(source);
  if (const auto* wp = dynamic_cast<const TGpsWayPoint*>(&source)) {
    Comment = wp->Comment;
    Description = wp->Description;
    sym = wp->sym;
  }
}

QString TGPSWayPointList::Name() const {
  const QString file = QFileInfo(fFileName).fileName();
  return file.left(qMax(0, int(file.size()) - 4));
}

bool TGPSWayPointList::LoadFromFile(const QString& fileName, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QDir::toNativeSeparators(fileName) + ": " + file.errorString();
    return false;
  }
  pugi::xml_document doc;
  QString parseError;
  if (!ParseGpxDocument(AsUtf8(file.readAll()), doc, &parseError)) {
    if (error) *error = QDir::toNativeSeparators(fileName) + ": " + parseError;
    return false;
  }
  TGPSWayPointList read;
  try {
    read.LoadFromXML(doc.child("gpx"));
  } catch (const EConvertError& e) {
    if (error) *error = QDir::toNativeSeparators(fileName) + ": " + QString::fromUtf8(e.what());
    return false;
  }
  while (read.Count() > 0) Add(read.Extract(0));
  fFileName = fileName;
  return true;
}

void TGPSWayPointList::LoadFromXML(pugi::xml_node node) {
  for (pugi::xpath_node x : node.select_nodes(".//wpt")) {
    const pugi::xml_node w = x.node();
    auto wp = std::make_unique<TGpsWayPoint>();
    wp->longitude = Number(w.attribute("lon").value(), "longitude");
    wp->latitude = Number(w.attribute("lat").value(), "latitude");
    if (pugi::xml_node ele = w.child("ele")) wp->altitude = float(Number(ele.child_value(), "elevation"));
    wp->name = QString::fromUtf8(w.attribute("name").value());
    if (pugi::xml_node name = w.child("name")) wp->name = QString::fromUtf8(name.child_value());
    wp->Comment = QString::fromUtf8(w.child_value("cmt"));
    wp->Description = QString::fromUtf8(w.child_value("desc"));
    Add(std::move(wp));
  }
}

void TGPSWayPointList::SaveToXML(pugi::xml_node parent) const {
  for (const TGpsWayPoint& wp : *this) {
    pugi::xml_node w = parent.append_child("wpt");
    w.append_attribute("lon").set_value(FloatToPointStr(wp.longitude).toLatin1().constData());
    w.append_attribute("lat").set_value(FloatToPointStr(wp.latitude).toLatin1().constData());
    w.append_child("ele").text().set(FloatToPointStr(wp.altitude).toLatin1().constData());
    w.append_child("name").text().set(wp.name.toUtf8().constData());
    if (!wp.Comment.isEmpty()) w.append_child("cmt").text().set(wp.Comment.toUtf8().constData());
    if (!wp.Description.isEmpty())
      w.append_child("desc").text().set(wp.Description.toUtf8().constData());
  }
}

bool TGPSWayPointList::SaveToFile(const QString& fileName, QString* error) const {
  pugi::xml_document doc;
  SaveToXML(NewGpxDocument(doc));
  return SaveGpxDocument(doc, fileName, error);
}

void TGPSWayPointList::MovePoint(int index, TGPSWayPointList& newList) {
  newList.Add(Extract(index));
}

void TGpsWayPointFiles::LoadWaypoints(const QString& waypointsFolder, QStringList* errors) {
  QDir().mkpath(waypointsFolder);
  const QFileInfoList files =
      QDir(waypointsFolder).entryInfoList({"*.gpx"}, QDir::Files, QDir::Name);
  for (const QFileInfo& info : files) {
    auto list = std::make_unique<TGPSWayPointList>();
    QString error;
    if (list->LoadFromFile(info.filePath(), &error))
      Add(std::move(list));
    else if (errors)
      *errors << error;
  }
}

bool TGpsWayPointFiles::UpdateFile(int index, QString* error) const {
  const TGPSWayPointList& list = (*this)[index];
  return list.SaveToFile(list.FileName(), error);
}

bool TGpsWayPointFiles::ContainsWaypoint(const TGpsPoint& wp) const {
  for (const TGPSWayPointList& list : *this)
    for (const TGpsWayPoint& w : list)
      if (std::fabs(w.longitude - wp.longitude) < 1e-7 && std::fabs(w.latitude - wp.latitude) < 1e-7 &&
          std::fabs(double(w.altitude) - double(wp.altitude)) < 1e-7)
        return true;
  return false;
}

int TGpsWayPointFiles::FindFile(const QString& name) const {
  const QString file = QFileInfo(name).fileName();
  for (int i = 0; i < Count(); ++i)
    if ((*this)[i].Name() == file) return i;
  return -1;
}
