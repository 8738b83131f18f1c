#include "album/measure/ResultRec.h"

#include "album/common/NumberText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

void TResultRecList::AddRec(const TResultRec& rec) {
  if (!dontCheckMaxMin && rec.maxPossibleDist < maxGuaranteededDist) return;
  fRecs.push_back(rec);
  if (rec.atp == atpAlways)
    maxGuaranteededDist = std::max(maxGuaranteededDist, double(rec.maxGuaranteedDist));
}

void TResultRecList::ClearNotNeeded() {
  if (dontCheckMaxMin) return;
  for (TResultRec& rec : fRecs)
    if (rec.maxPossibleDist < maxGuaranteededDist) rec.atp = atpNever;
}

void TResultRecList::Sort() {
  // Steps of 0.1 m: a consistent key (records within 0.1 m of each other do not compare equal
  // pairwise, which no sort could honour), stable so that equal steps keep the list order.
  std::vector<std::pair<double, int>> keys(fRecs.size());
  for (std::size_t r = 0; r < fRecs.size(); ++r)
    keys[r] = {-std::floor(double(fRecs[r].maxPossibleDist) * 10), int(r)};
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<TResultRec> sorted;
  sorted.reserve(fRecs.capacity());
  for (const auto& key : keys)
    sorted.push_back(fRecs[std::size_t(key.second)]);
  fRecs.swap(sorted);
}

QString TResultRecList::GetStats(int& a, int& m, int& n) const {
  a = m = n = 0;
  for (const TResultRec& rec : fRecs)
    switch (rec.atp) {
      case atpAlways:
        ++a;
        break;
      case atpMaybe:
        ++m;
        break;
      case atpNever:
        ++n;
        break;
    }
  return "a:" + QString::number(a) + " m:" + QString::number(m) + " n:" + QString::number(n) +
         " t:" + QString::number(Count());
}

QString TResultRecList::GetStats() const {
  int a, m, n;
  return GetStats(a, m, n);
}

bool TResultRecList::Save(const QString& fileName) const {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const TResultRec& r : fRecs) {
    QByteArray line;
    for (int v : {r.i1, r.i2, r.i3, r.i5, r.i6})
      line += QByteArray::number(v) + ';';
    line += FloatToPointStr(r.maxPossibleDist).toLatin1() + ';';
    line += FloatToPointStr(r.maxGuaranteedDist).toLatin1() + ';';
    line += r.atp == atpAlways ? "a;" : r.atp == atpMaybe ? "m;" : "-;";
    line += "\r\n";
    file.write(line);
  }
  return file.commit();
}

const TResultRec* TResultRecList::FirstAlways() const {
  for (const TResultRec& rec : fRecs)
    if (rec.atp == atpAlways) return &rec;
  return nullptr;
}
