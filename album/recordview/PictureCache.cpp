#include "album/recordview/PictureCache.h"

#include <algorithm>

namespace recordview {

void TPictureCache::ShowRecordPictures(const QStringList& paths) {
  fLimit = std::max(fLimit, int(paths.size()) + 10);
  for (const QString& path : paths) {
    auto it = std::find_if(fEntries.begin(), fEntries.end(),
                           [&path](const TEntry& e) { return e.path == path; });
    if (it != fEntries.end()) {
      TEntry held = std::move(*it);
      fEntries.erase(it);
      fEntries.push_back(std::move(held));
    } else {
      fEntries.push_back({path, {}});
    }
  }
  ApplyLimit();
}

bool TPictureCache::Add(const QString& path) {
  if (Find(path)) return false;
  fEntries.push_back({path, {}});
  ApplyLimit();
  return true;
}

void TPictureCache::ApplyLimit() {
  const std::size_t limit = std::size_t(std::max(fLimit, 0));
  if (fEntries.size() > limit)
    fEntries.erase(fEntries.begin(), fEntries.begin() + std::ptrdiff_t(fEntries.size() - limit));
}

const TPictureCache::TEntry* TPictureCache::Find(const QString& path) const {
  for (const TEntry& e : fEntries)
    if (e.path == path) return &e;
  return nullptr;
}

QString TPictureCache::NextToLoad() const {
  for (const TEntry& e : fEntries)
    if (e.thumbnail.isNull()) return e.path;
  return {};
}

bool TPictureCache::Deliver(const QString& path, const QImage& thumbnail) {
  for (TEntry& e : fEntries)
    if (e.path == path && e.thumbnail.isNull()) {
      e.thumbnail = thumbnail;
      return true;
    }
  return false;
}

void TPictureCache::Reload(const QString& path) {
  for (TEntry& e : fEntries)
    if (e.path == path) e.thumbnail = QImage();
}

}  // namespace recordview
