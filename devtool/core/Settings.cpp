#include "devtool/core/Settings.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/PasswordStore.h"
#include "devtool/core/SecurityKeys.h"
#include "platform/AppFolders.h"
#include "platform/SettingsStore.h"
#include "platform/Windows1252.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdio>
#include <memory>

namespace {

const QString kProgram = QStringLiteral("Navdrop");
// The default of every folder; it stands for the user's documents folder.
constexpr const char* kMyDocuments = "c:\\My Documents";

using T = SettingType;
constexpr SettingDefinition S(const char* name, int size, const char* text, bool folder = false) {
  return {name, T::String, size, text, 0, folder};
}
constexpr SettingDefinition N(const char* name, std::uint32_t value) {
  return {name, T::Number, 4, "", value, false};
}

constexpr std::array<SettingDefinition, SettingCount> kTable = {{
    S("PilotListName", 269, kMyDocuments, true), S("PilotListDir", 269, kMyDocuments, true),
    S("GoogleDir", 269, kMyDocuments, true), S("CompDir", 269, kMyDocuments, true),
    S("OziDir", 269, kMyDocuments, true), S("TrackLogDir", 269, kMyDocuments, true),
    S("WaypointDir", 269, kMyDocuments, true), S("CtrDir", 269, kMyDocuments, true),
    S("TraceDir", 269, kMyDocuments, true), S("Baudrate", 11, "9600"), S("PortName", 80, "COM1"),
    N("Port", 1), N("AutoSetPort", 0), N("LogFilter", 1), N("LogExportExt", 1),
    N("LogImportExt", 1), N("WptExportExt", 1), N("WptImportExt", 1),
    N("CompTimeStart", 555674400),  // 2007-08-10 10:00:00 UTC
    N("CompTimeStop", 0), N("CompWptNNN", 0), N("CompMode", 0), N("CompSpecial", 0),
    N("TrackGapTime", 1200), N("AddIgcToCompOut", 0), N("AddKmlToCompOut", 0),
    N("LoopFlightGap", 800), N("VarioFilter", 0), N("TimestampFilter", 0),
    N("DownloadFilter", 0), N("FlymasterPwrOff", 0), N("UtcOffsetForTN", 0),
    S("IgcDir", 269, kMyDocuments, true), S("IgcPilotName", 80, "None"), S("IgcFlightNo", 80, "1"),
    S("IgcContestId", 80, "1"), S("IgcGliderType", 80, "None"), S("IgcGliderId", 80, "None"),
    S("IgcSite", 80, "None"), S("IgcClass", 80, "None"), N("IgcSaveMask", 5), N("IgcAddEnl", 0),
    S("OlcDir", 269, kMyDocuments, true), S("OlcFirstName", 80, ""), S("OlcLastName", 80, ""),
    S("OlcBirthDate", 80, ""), S("OlcGliderClass", 80, ""), S("OlcGliderType", 80, ""),
    S("OlcCallSign", 80, ""), S("OlcStartPlace", 80, ""), S("OlcRegion", 80, ""),
    N("OlcLongFileName", 0), N("DsxDataMode", 0), N("CsvAbsTime", 0), N("CsvRelTime", 0),
    N("CsvRelDist", 0), N("CsvAccDist", 0), N("CsvBearing", 0), N("Csv400deg", 0),
    N("CsvSpeed", 0), N("CsvVario", 0), N("CtrSegError", 10),
    S("FtpAddress", 260, "ftp.example.com"), S("FtpUserId", 260, ""),
    S("FtpRemoteName", 260, "", true), S("FtpLocalFolder", 260, kMyDocuments, true),
    N("FtpLocalFileExt", 1), N("FtpPassiveMode", 0), S("AviarchiveUserId", 40, ""),
    {"AviarchivePassword", T::Binary, 40, "", 0, false}, S("AviarchiveModel", 40, ""),
    N("AviarchiveClass", 0), N("AviarchiveTandem", 0), N("AviarchiveCompSelect", 0),
    N("AviarchiveCountry", 0), N("TrimTrackStartInterval", 10), N("TrimTrackStartDistance", 1000),
    N("TrimTrackTakeoffSpeed", 6), N("TrimTrackTakeoffInterval", 10),
    N("TrimTrackTakeoffAdjust", 10), N("TrimTrackSphereRadius", 300),
    N("TrimTrackSphereAdjust", 60), N("TrimTrackSylinderRadius", 300),
    N("TrimTrackSylinderTop", 100), N("TrimTrackSylinderBottom", 100),
    N("TrimTrackSylinderAdjust", 30), N("TrimTrackLandingSpeed", 4),
    N("TrimTrackLandingInterval", 10), N("TrimTrackLandingAdjust", 10),
    N("GpsButtonType", 40029), S("GpsButtonName", 25, "Garmin (RS232)"),
    N("DatValidationModulus", 0x7FFFFFED),  // the .dat validation word's modulus (31 bits)
    // The web services' hosts (host name, optionally ":port"): placeholders until configured.
    S("AviarchiveHost", 260, "aviarchive.example.org"),
    S("IgcValidationHost", 260, "igc-validation.example.org"),
}};

struct Value {
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;
  bool operator==(const Value&) const = default;
};

struct Entry {
  Value value;
  Value stored;  // what the store holds (the default until read), to find what changed
};

struct State {
  std::array<Entry, SettingCount> entries;
  bool loaded = false;
  bool usable = false;         // the store could be read and may be written
  bool createdThisRun = false;  // the store had no values: everything is written at exit
};

State& Settings() {
  static State state;
  return state;
}

// Cuts text to max bytes; a UTF-8 text is never cut inside a character.
std::string Cut(std::string_view text, int max, bool utf8) {
  if (int(text.size()) <= max) return std::string(text);
  std::size_t n = std::size_t(max);
  if (utf8)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

Value DefaultValue(const SettingDefinition& d) {
  Value v;
  switch (d.type) {
    case T::String:
      v.text = d.folder && std::string_view(d.defaultText) == kMyDocuments
                   ? platform::DocumentsFolder().toStdString()
                   : std::string(d.defaultText);
      v.text = Cut(v.text, d.size - 1, d.folder);
      break;
    case T::Binary: v.bytes.assign(std::size_t(d.size), 0); break;
    case T::Number: v.number = d.defaultNumber; break;
  }
  return v;
}

// Reads a value of the store; false when it has none (or none of the right type).
bool Read(platform::SettingsStore& store, const SettingDefinition& d, Value& v) {
  const QString key = QLatin1String(d.name);
  if (!store.Contains(key)) return false;
  const QVariant raw = store.Value(key);
  switch (d.type) {
    case T::String: {
      const QString text = raw.toString();
      v.text = Cut(d.folder ? text.toUtf8().toStdString()
                            : platform::EncodeWindows1252(text).toStdString(),
                   d.size - 1, d.folder);
      return true;
    }
    case T::Binary: {
      const QByteArray bytes = raw.toByteArray();
      v.bytes.assign(std::size_t(d.size), 0);
      std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), d.size), v.bytes.begin());
      return true;
    }
    case T::Number: {
      bool ok = false;
      const qlonglong number = raw.toLongLong(&ok);
      if (!ok) return false;
      v.number = std::uint32_t(number);
      return true;
    }
  }
  return false;
}

void Write(platform::SettingsStore& store, const SettingDefinition& d, const Value& v) {
  const QString key = QLatin1String(d.name);
  switch (d.type) {
    case T::String:
      store.SetString(key, d.folder ? QString::fromUtf8(v.text.data(), qsizetype(v.text.size()))
                                    : platform::DecodeWindows1252(QByteArrayView(v.text)));
      break;
    case T::Binary:
      store.SetValue(key, QByteArray(reinterpret_cast<const char*>(v.bytes.data()),
                                     qsizetype(v.bytes.size())));
      break;
    case T::Number: store.SetInt(key, qint64(v.number)); break;
  }
}

Entry& At(Setting s) { return Settings().entries[std::size_t(s)]; }

void LogWriteError(const platform::SettingsStore& store) {
  std::fprintf(stderr, "Navdrop: settings could not be written to %s\n",
               store.Location().toLocal8Bit().constData());
}

// A password kept scrambled in the settings by older versions moves to the password store.
void MovePasswordOutOfSettings() {
  Entry& e = At(Setting::AviarchivePassword);
  if (e.value.bytes.empty() || e.value.bytes[0] == 0) return;
  const std::string password = UnscramblePassword(e.value.bytes);
  if (StorePassword(password) == 0) e.value.bytes.assign(e.value.bytes.size(), 0);
}

// The constants of the IGC security record and the KML track key. They are no part of the
// table: read only, from values an administrator may set; when absent or malformed the
// built-in defaults stay.
void ApplySecurityKeys(platform::SettingsStore& store) {
  const QString constants = store.String(QStringLiteral("IgcSecurityConstants"));
  const QString permutation = store.String(QStringLiteral("IgcSecurityPermutation"));
  if (!constants.isEmpty() && !permutation.isEmpty() &&
      SetIgcSecurityKey(constants.toStdString(), permutation.toStdString()) != 0)
    std::fprintf(stderr, "Navdrop: IgcSecurityConstants/IgcSecurityPermutation ignored\n");
  const QString kmlKey = store.String(QStringLiteral("KmlHashKey"));
  if (!kmlKey.isEmpty() && SetKmlHashKey(kmlKey.toStdString()) != 0)
    std::fprintf(stderr, "Navdrop: KmlHashKey ignored\n");
}

}  // namespace

const SettingDefinition& SettingInfo(Setting setting) { return kTable[std::size_t(setting)]; }

const std::string& SettingText(Setting setting) { return At(setting).value.text; }

void SetSettingText(Setting setting, std::string_view text) {
  const SettingDefinition& d = SettingInfo(setting);
  At(setting).value.text = Cut(text, d.size - 1, d.folder);
}

std::uint32_t SettingNumber(Setting setting) { return At(setting).value.number; }
void SetSettingNumber(Setting setting, std::uint32_t value) { At(setting).value.number = value; }

const std::vector<std::uint8_t>& SettingBytes(Setting setting) { return At(setting).value.bytes; }

void SetSettingBytes(Setting setting, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t>& target = At(setting).value.bytes;
  target.assign(std::size_t(SettingInfo(setting).size), 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
}

void ResetSettings() {
  State& state = Settings();
  state = State();
  for (int i = 0; i < SettingCount; ++i)
    state.entries[std::size_t(i)].value = state.entries[std::size_t(i)].stored =
        DefaultValue(kTable[std::size_t(i)]);
}

int LoadSettings() {
  ResetSettings();
  State& state = Settings();
  state.loaded = true;
  platform::SettingsStore store(kProgram);
  if (!store.Readable()) {
    ShowErrorBox("Registry access error",
                 "The settings in " + store.Location().toStdString() + " cannot be read.");
    return -1;
  }
  state.usable = true;
  state.createdThisRun = store.Keys().isEmpty();
  if (state.createdThisRun) {
    // A new user: the administrator's defaults, when there are any, stand for the store.
    platform::SettingsStore system(kProgram, {}, platform::SettingsStore::Scope::System);
    for (int i = 0; i < SettingCount; ++i) {
      Entry& e = state.entries[std::size_t(i)];
      if (system.Readable() && Read(system, kTable[std::size_t(i)], e.value)) e.stored = e.value;
    }
  } else {
    bool wroteDefaults = false;
    for (int i = 0; i < SettingCount; ++i) {
      Entry& e = state.entries[std::size_t(i)];
      if (Read(store, kTable[std::size_t(i)], e.value)) {
        e.stored = e.value;
      } else {
        Write(store, kTable[std::size_t(i)], e.value);
        wroteDefaults = true;
      }
    }
    if (wroteDefaults && !store.Sync()) LogWriteError(store);
  }
  MovePasswordOutOfSettings();
  ApplySecurityKeys(store);
  return 0;
}

bool SettingsChanged() {
  for (const Entry& e : Settings().entries)
    if (!(e.value == e.stored)) return true;
  return false;
}

int SaveSettings() {
  State& state = Settings();
  if (!state.loaded || !state.usable) return 0;
  platform::SettingsStore store(kProgram);
  bool wrote = false;
  for (int i = 0; i < SettingCount; ++i) {
    Entry& e = state.entries[std::size_t(i)];
    if (!state.createdThisRun && e.value == e.stored) continue;
    Write(store, kTable[std::size_t(i)], e.value);
    wrote = true;
  }
  if (!wrote) return 0;
  if (!store.Sync()) {
    LogWriteError(store);
    return -1;
  }
  for (Entry& e : state.entries) e.stored = e.value;
  state.createdThisRun = false;
  return 0;
}
