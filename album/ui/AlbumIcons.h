#pragma once
// The album's own list images, drawn rather than loaded: one style for all (a rounded tile with
// a simple figure), so records, tracks and route types read alike at 16 pixels.

#include <QIcon>
#include <QImage>

namespace icons {

// Record state: bit 1 a description, bit 2 pictures (0..3), and the track mark.
QIcon RecordState(int state);
QIcon RecordTrack();
// A track linked to a record, or not.
QIcon Track(bool linked);
// The image of a route type by its index in the track list (0 none, 20 via turn points, 21
// FAI triangle, 22 open distance, 23 out-and-return).
QIcon RouteImage(int imageIndex);
// A group of tracks (year, month).
QIcon Group();
// A picture (the comment editor's picture menu).
QIcon Picture();

// The smiley of a smiley code index (0..20, see recordview::SmileyCode) at 20 x 20 pixels, from
// the SVG pictures in smileys/; a null image for another index.
QImage Smiley(int index);

}  // namespace icons
