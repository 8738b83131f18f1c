#pragma once
// The thumbnails of the record view's pictures: a list of (full path, thumbnail) in the order
// the pictures were first wanted; an entry without thumbnail waits for the loading thread.
//
// The limit is at least ten more than the pictures of the record shown, so switching between
// recently viewed records finds their thumbnails; it never shrinks. It holds on every insert:
// whenever an entry is added, the oldest entries go until the count is within the limit. The
// pictures of the record shown are moved to the young end first, so they are never the ones
// that go.

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace recordview {

class TPictureCache {
 public:
  struct TEntry {
    QString path;
    QImage thumbnail;  // null while waiting
  };

  // The pictures of the record to show: the limit becomes at least their number + 10, the
  // held ones become the youngest, the others are added (waiting) in order.
  void ShowRecordPictures(const QStringList& paths);
  // Adds a picture another way wanted (an image of a comment); false when it was held.
  bool Add(const QString& path);
  // The entry of path, or null.
  const TEntry* Find(const QString& path) const;
  // The first entry still waiting; empty when none.
  QString NextToLoad() const;
  // The entry of path that is still waiting takes the thumbnail; false when there is none
  // (dropped meanwhile, or loaded already).
  bool Deliver(const QString& path, const QImage& thumbnail);
  // The entry of path loses its thumbnail, so the loading thread makes it again.
  void Reload(const QString& path);

  int Limit() const { return fLimit; }
  int Count() const { return int(fEntries.size()); }
  const std::vector<TEntry>& Entries() const { return fEntries; }

 private:
  void ApplyLimit();
  std::vector<TEntry> fEntries;
  int fLimit = 0;
};

}  // namespace recordview
