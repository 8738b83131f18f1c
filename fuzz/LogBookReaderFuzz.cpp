// Fuzz target: the logbook reader must turn any bytes into a logbook or a ParseException,
// never a crash, a hang or undefined behaviour.

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/logbook/ParseException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TLogBookDef def;
  try {
    TXmlDocument doc;
    doc.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    def.LoadFromNode(doc.Root(), false, doc);
  } catch (const ParseException&) {
    return 0;
  }
  def.LinkTracksToRecords();
  QStringList free;
  def.FillWithFreeTracks(free);
  // Whatever was read must be written so that it reads back.
  const QByteArray written = def.DefToXML();
  try {
    TXmlDocument again;
    again.Parse(written);
    TLogBookDef reread;
    reread.LoadFromNode(again.Root(), false, again);
  } catch (const ParseException& e) {
    std::fprintf(stderr, "written logbook does not read back: %s\n%s\n", e.what(),
                 written.constData());
    std::abort();
  }
  return 0;
}
