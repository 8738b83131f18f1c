#pragma once
// The KML animation track: one placemark "Pilot" with a KML 2.2 gx:Track (a time and a
// position per point), which the KML viewer plays back along the time slider.

#include "devtool/core/TrackPoint.h"
#include "devtool/files/KmlTrackFile.h"

#include <span>
#include <string>

class ITransferContext;

// The directional track icon of the KML viewer's icon set.
inline constexpr const char kKmlAnimationIcon[] =
    "http://earth.google.com/images/kml-icons/track-directional/track-0.png";

// The document, CR LF after every line: the XML declaration; kml with the KML 2.2 namespace,
// gx, kml and atom prefixes; Document "Track" with the styles multiTrack_n (line 99ffac59, width
// 6), the style map multiTrack and multiTrack_h (icon scale 1.2, width 8); the placemark "Pilot"
// (styleUrl #multiTrack, gx:balloonVisibility 1) with a gx:Track, altitudeMode absolute, one
// "when" per point ("yyyy-mm-ddThh:mm:ss", "Z" appended when utc), then one gx:coord per point
// ("lon lat metres", six decimals, the GPS altitude in whole metres cut toward zero).
std::string BuildKmlAnimationText(std::span<const TrackPointRecord> points, bool utc);

// "Save log for animation in GE" for the selected points of the log (caption "Save track
// animation file"): needs two ("Less than 2 positions selected"); asks for the file ("Save kml
// animation track", filters "GoogleEarth files (*.kml)" and "All Files (*.*)", proposing
// "yyyy-mm-dd_hh-mm" of the first point, starting in folder); ".kml" is added to a name without
// extension ("Too long file name" above 256 characters); an existing file is replaced only after
// "File already exists, delete ?" (yes/no); "File write error". On success the product line
// (product, when given) shows the file name and " written", and folder becomes the file's
// folder. Gives 0 (also when cancelled), or -1 after an error box.
int SaveKmlAnimation(std::span<const TrackPointRecord> selected, bool utc, IKmlSaveDialogs& dialogs,
                     std::string& folder, ITransferContext* product);
