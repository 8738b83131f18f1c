/*
 * Writes the selected track points as a KML animation track and saves it through a file dialog.
 * SaveKmlAnimation checks the selection, proposes a name from the first point's time, asks for the
 * path and for overwrite confirmation, then calls BuildKmlAnimationText to make the whole text in
 * memory before one write through WriteFileOrReport. The folder argument is shared with the
 * dialog: it seeds the start folder and changes only after a successful write, so a cancelled or
 * failed save leaves it as it was.
 */
#include "devtool/files/KmlAnimationFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <QFileInfo>
#include <QString>

#include <filesystem>

namespace {

constexpr const char* kCaption = "Save track animation file";
// Limit on the full path, checked after ".kml" is added, so a 254-character name without extension
// fails.
constexpr std::size_t kFileNameMax = 256;

}  // namespace

std::string BuildKmlAnimationText(std::span<const TrackPointRecord> points, bool utc) {
  std::string out;
  // Capacity hint only, about 90 bytes per point plus the fixed styles; a wrong guess costs a
  // reallocation, not correctness.
  out.reserve(2000 + points.size() * 90);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\""
      " xmlns:kml=\"http://www.opengis.net/kml/2.2\" "
      "xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n"
      "<Document>\r\n"
      "  <name>Track</name>\r\n"
      "  <Style id=\"multiTrack_n\">\r\n"
      "    <IconStyle>\r\n"
      "      <Icon>\r\n"
      "        <href>";
  out += kKmlAnimationIcon;
  out +=
      "</href>\r\n"
      "      </Icon>\r\n"
      "    </IconStyle>\r\n"
      "    <LineStyle>\r\n"
      "      <color>99ffac59</color>\r\n"
      "      <width>6</width>\r\n"
      "    </LineStyle>\r\n"
      "  </Style>\r\n"
      "  <StyleMap id=\"multiTrack\">\r\n"
      "    <Pair>\r\n"
      "      <key>normal</key>\r\n"
      "      <styleUrl>#multiTrack_n</styleUrl>\r\n"
      "    </Pair>\r\n"
      "    <Pair>\r\n"
      "      <key>highlight</key>\r\n"
      "      <styleUrl>#multiTrack_h</styleUrl>\r\n"
      "    </Pair>\r\n"
      "  </StyleMap>\r\n"
      "  <Style id=\"multiTrack_h\">\r\n"
      "    <IconStyle>\r\n"
      "      <scale>1.2</scale>\r\n"
      "      <Icon>\r\n"
      "        <href>";
  out += kKmlAnimationIcon;
  out +=
      "</href>\r\n"
      "      </Icon>\r\n"
      "    </IconStyle>\r\n"
      "    <LineStyle>\r\n"
      "      <color>99ffac59</color>\r\n"
      "      <width>8</width>\r\n"
      "    </LineStyle>\r\n"
      "  </Style>\r\n"
      "  <Placemark>\r\n"
      "    <name>Pilot</name>\r\n"
      "    <styleUrl>#multiTrack</styleUrl>\r\n"
      "    <gx:balloonVisibility>1</gx:balloonVisibility>\r\n"
      "    <gx:Track>\r\n"
      "      <altitudeMode>absolute</altitudeMode>\r\n";
  // All when lines come first and all gx:coord lines after; the track pairs the nth time with the
  // nth position, so both loops must walk the same points in the same order.
  for (const TrackPointRecord& p : points) {
    const CalendarTime t = GpsTimeToCalendar(p.time);
    AppendFormat(out, "      <when>%d-%02d-%02dT%02d:%02d:%02d%s</when>\r\n", t.year, t.month,
                 t.day, t.hour, t.minute, t.second, utc ? "Z" : "");
  }
  for (const TrackPointRecord& p : points) {
    out += "      <gx:coord>" + Degrees6(p.longitude) + ' ' + Degrees6(p.latitude);
    // gpsAltitude is in tenths of a metre; integer division cuts toward zero, so 1234 gives 123
    // and -15 gives -1.
    AppendFormat(out, " %d</gx:coord>\r\n", p.gpsAltitude / 10);
  }
  out +=
      "    </gx:Track>\r\n"
      "  </Placemark>\r\n"
      "</Document>\r\n"
      "</kml>\r\n";
  return out;
}

int SaveKmlAnimation(std::span<const TrackPointRecord> selected, bool utc, IKmlSaveDialogs& dialogs,
                     std::string& folder, ITransferContext* product) {
  if (selected.size() < 2) {
    ShowErrorBox(kCaption, "Less than 2 positions selected");
    return -1;
  }
  const CalendarTime first = GpsTimeToCalendar(selected.front().time);
  std::string proposed;
  AppendFormat(proposed, "%d-%02d-%02d_%02d-%02d", first.year, first.month, first.day, first.hour,
               first.minute);
  const std::optional<IKmlSaveDialogs::Choice> choice =
      dialogs.AskSaveFile("Save kml animation track",
                          {"GoogleEarth files (*.kml)", "All Files (*.*)"}, folder, proposed);
  // A closed dialog or an empty path counts as a cancel and returns 0 with no message.
  if (!choice || choice->path.empty()) return 0;
  std::string path = choice->path;
  // Only a path with no extension gets ".kml"; "flight.txt" is kept as typed.
  if (std::filesystem::path(path).extension().empty()) path += ".kml";
  if (path.size() > kFileNameMax) {
    ShowErrorBox(kCaption, "Too long file name");
    return -1;
  }
  if (QFileInfo::exists(QString::fromStdString(path)) &&
      ShowYesNoBox(kCaption, "File already exists, delete ?") != platform::mbYes)
    return 0;
  std::string text;
  // An allocation failure on a long log becomes an error box instead of an escaping exception.
  try {
    text = BuildKmlAnimationText(selected, utc);
  } catch (const std::exception&) {
    ShowErrorBox(kCaption, "Track log memory allocation");
    return -1;
  }
  if (WriteFileOrReport(path, text, FileCreation::Replace, kCaption) < 0) return -1;
  // Updated only after the write succeeded, so the next dialog opens where this file went.
  folder = std::filesystem::path(path).parent_path().string();
  if (product) product->SetProduct(path + " written");
  return 0;
}
