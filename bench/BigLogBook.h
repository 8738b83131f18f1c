#pragma once
// The 5,000-record air logbook of the benchmarks: the air base definition with records spread
// over 25 years, 4 gliders and 60 sites.

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "platform/AppFolders.h"

#include <QStringList>
#include <QTemporaryDir>

struct BigLogBook {
  static constexpr int kRecords = 5000;
  TLocalizationItems translations;
  TOptions options{translations};
  TLogBookDef def;

  BigLogBook() {
    QTemporaryDir dir;
    def.SetProjectType(projectAir);
    LoadProjectLogBook(def, dir.filePath("none.tra"), platform::DataFolder(), options,
                       translations);
    TTableDef& records = def.tables[0];
    const QStringList gliders{"Alpha", "Beta", "Gamma", "Delta"};
    for (int i = 0; i < kRecords; ++i) {
      TTableDataRow& row = records.Data.Row(records.Data.Append());
      for (int f = 0; f < records.Fields.Count(); ++f) {
        const TFieldDef& field = records.Fields[f];
        switch (field.DataType) {
          case dtDate: row[size_t(f)] = TDateValue{EncodeDate(2000 + i % 25, 1 + i % 12, 1 + i % 28)}; break;
          case dtFloat: row[size_t(f)] = 12.25 + i % 97; break;
          case dtBoolean: row[size_t(f)] = (i % 7 == 0); break;
          case dtShortTime: row[size_t(f)] = QString::number(100 + i % 900); break;
          case dtOption: row[size_t(f)] = gliders[i % 4]; break;
          case dtSet: row[size_t(f)] = QStringLiteral("A/C/"); break;
          default: row[size_t(f)] = QStringLiteral("Site %1").arg(i % 60); break;
        }
      }
    }
  }
};
