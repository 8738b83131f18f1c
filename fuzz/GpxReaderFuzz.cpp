// Fuzz target: reading GPX tracks must turn any bytes into tracks or a clear error, and what
// was read must write out and read back.

#include "album/common/NumberText.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "album/track/GpxFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!ParseGpxDocument(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), doc))
    return 0;
  TGpsTrack track;
  try {
    TGpsTrackList trips;
    SplitGPXIntoTracks(doc, trips);
    if (pugi::xml_node trk = ChooseProjectTrack(doc)) track.LoadFromXML(trk);
  } catch (const EConvertError&) {
    return 0;
  }
  track.CalculateValues();
  track.CalculateProperties();
  track.DetectPointTypes(true);
  pugi::xml_document written;
  track.SaveToXML(written.append_child("gpx").append_child("trk"));
  TGpsTrack reread;
  try {
    reread.LoadFromXML(written.child("gpx").child("trk"));
  } catch (const EConvertError& e) {
    std::fprintf(stderr, "written track does not read back: %s\n", e.what());
    std::abort();
  }
  if (reread.Points.Count() != track.Points.Count()) std::abort();
  return 0;
}
