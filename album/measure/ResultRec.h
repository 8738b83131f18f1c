#pragma once
// Candidate combinations of the search and their lists, one list per level.

#include "album/measure/TrackAreas.h"

#include <QString>

#include <vector>

// One candidate: element indices at its level (the points result holds track indices in i1..i3
// and the level-0 areas of the first and third turn point in i5, i6), with bounds of the
// distance of the routes it holds.
struct TResultRec {
  int i1 = 0, i2 = 0, i3 = 0, i5 = 0, i6 = 0;
  float maxPossibleDist = 0;    // [m] no route inside is longer
  float maxGuaranteedDist = 0;  // [m] some route inside is at least this long
  TAreasTriPossible atp = atpNever;
};

class TResultRecList {
 public:
  explicit TResultRecList(int capacity = 100000) { fRecs.reserve(std::size_t(capacity)); }

  // Appends rec unless its possible distance is below the best guaranteed one (then it is
  // dropped, except with dontCheckMaxMin); a certain record raises the best guaranteed one.
  void AddRec(const TResultRec& rec);
  // Marks every record that cannot reach the best guaranteed distance atpNever (not with
  // dontCheckMaxMin).
  void ClearNotNeeded();
  // Largest possible distance first, in steps of 0.1 m; records of one step keep their order.
  void Sort();
  // Counts of certain (a), uncertain (m) and impossible (n) records, and the text
  // "a:<a> m:<m> n:<n> t:<total>".
  QString GetStats(int& a, int& m, int& n) const;
  QString GetStats() const;
  // A diagnostic dump, one line per record: "i1;i2;i3;i5;i6;maxPossible;maxGuaranteed;" and
  // "a;", "m;" or "-;". Gives false when the file cannot be written.
  bool Save(const QString& fileName) const;

  int Count() const { return int(fRecs.size()); }
  bool IsEmpty() const { return fRecs.empty(); }
  TResultRec& operator[](int index) { return fRecs[std::size_t(index)]; }
  const TResultRec& operator[](int index) const { return fRecs[std::size_t(index)]; }
  // The first certain record, or nullptr.
  const TResultRec* FirstAlways() const;

  double maxGuaranteededDist = 0;  // [m] best guaranteed distance of the certain records
  bool dontCheckMaxMin = false;    // keep every record

 private:
  std::vector<TResultRec> fRecs;
};
