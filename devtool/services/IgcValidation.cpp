#include "devtool/services/IgcValidation.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/services/WebSession.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/TrackLog.h"

#include <filesystem>

namespace {

constexpr std::string_view kCaption = "Validate IGC log";
constexpr std::string_view kNotJson = "Response does not conform to the JSON format";

// A reader of the answer's one object, after the rules of the service's format.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : fText(text) {}

  // 0 with the three members, -1 for any other shape.
  int ReadObject(std::string& result, std::string& status, std::string& msg) {
    SkipBlanks();
    if (!Take('{')) return -1;
    SkipBlanks();
    if (Take('}')) return End();
    while (true) {
      SkipBlanks();
      std::string key;
      if (!String(&key)) return -1;
      SkipBlanks();
      if (!Take(':')) return -1;
      SkipBlanks();
      std::string* wanted = key == "result"   ? &result
                            : key == "status" ? &status
                            : key == "msg"    ? &msg
                                              : nullptr;
      if (wanted) {
        if (!String(wanted)) return -1;
      } else if (!SkipValue()) {
        return -1;
      }
      SkipBlanks();
      if (Take(',')) continue;
      if (Take('}')) return End();
      return -1;
    }
  }

 private:
  int End() {
    SkipBlanks();
    return fAt == fText.size() ? 0 : -1;
  }

  static bool Blank(unsigned char c) {
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0xA0;
  }
  void SkipBlanks() {
    while (fAt < fText.size() && Blank(static_cast<unsigned char>(fText[fAt])))
      ++fAt;
  }
  bool Take(char c) {
    if (fAt < fText.size() && fText[fAt] == c) {
      ++fAt;
      return true;
    }
    return false;
  }
  bool Digits() {
    const std::size_t from = fAt;
    while (fAt < fText.size() && fText[fAt] >= '0' && fText[fAt] <= '9')
      ++fAt;
    return fAt > from;
  }
  bool Word(std::string_view word) {
    if (fText.substr(fAt, word.size()) != word) return false;
    fAt += word.size();
    return true;
  }

  // A string with the escapes \" \/ \\ \b \f \n \r \t; out (when given) gets its text.
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (fAt < fText.size()) {
      const char c = fText[fAt++];
      if (c == '"') return true;
      if (c != '\\') {
        if (out) *out += c;
        continue;
      }
      if (fAt >= fText.size()) return false;
      char decoded;
      switch (fText[fAt++]) {
        case '"':
          decoded = '"';
          break;
        case '/':
          decoded = '/';
          break;
        case '\\':
          decoded = '\\';
          break;
        case 'b':
          decoded = '\b';
          break;
        case 'f':
          decoded = '\f';
          break;
        case 'n':
          decoded = '\n';
          break;
        case 'r':
          decoded = '\r';
          break;
        case 't':
          decoded = '\t';
          break;
        default:
          return false;
      }
      if (out) *out += decoded;
    }
    return false;
  }

  bool Number() {
    Take('-');
    if (!Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  // An array or object: brackets of its own kind counted, strings inside skipped whole.
  bool Nested(char open, char close) {
    int depth = 0;
    while (fAt < fText.size()) {
      const char c = fText[fAt];
      if (c == '"') {
        if (!String(nullptr)) return false;
        continue;
      }
      ++fAt;
      if (c == open) ++depth;
      if (c == close && --depth == 0) return true;
    }
    return false;
  }

  bool SkipValue() {
    if (fAt >= fText.size()) return false;
    const char c = fText[fAt];
    if (c == '"') return String(nullptr);
    if (c == '[') return Nested('[', ']');
    if (c == '{') return Nested('{', '}');
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    return Word("true") || Word("false") || Word("null");
  }

  std::string_view fText;
  std::size_t fAt = 0;
};

}  // namespace

int ReadValidationResponse(std::string_view response, std::string& text) {
  std::string result, status, msg;
  if (JsonReader(response).ReadObject(result, status, msg) != 0) {
    text = kNotJson;
    return 0;
  }
  if (result != "PASSED") {
    text = "Result is " + result + ", status is " + status;
    return 0;
  }
  if (status != "IGC_PASSED") {
    text = "Result is PASSED, but status is " + status;
    return 0;
  }
  text = "Response is IGC_PASSED";
  return 1;
}

std::string ValidationAddress() {
  return "https://" + SettingText(Setting::IgcValidationHost) + "/api/vali/json";
}

int ValidateIgcFile(const std::string& path, std::string* status) {
  std::string bytes;
  if (const int code = ReadWholeFile(path, bytes); code != 0) {
    ShowSystemError("Reading track log file", code);
    return -1;
  }
  if (bytes.empty()) {
    ShowErrorBox("Reading track log file", "File is empty");
    return -1;
  }
  IgcParseResult parsed;
  if (ParseIgcText(bytes, parsed) < 0) {
    ShowErrorBox("Decode track log", parsed.error);
    return -1;
  }
  WebSession web(kValidationAnswerMax);
  if (!web.Valid()) {
    ShowErrorBox(kCaption, "Failed to initialize curl");
    return -1;
  }
  web.SetReferer(NavdropAgentText());
  const std::string fileName = std::filesystem::path(path).filename().string();
  const std::vector<FormPart> parts{{"igcfile", bytes, fileName, "application/octet-stream"},
                                    {"out", "vali", "", ""},
                                    {"ref", "1", "", ""}};
  const int rc = web.PostForm(ValidationAddress(), parts, {"Expect:"});
  if (rc != 0) {
    ShowErrorBox(kCaption, "Error response from curl:\r\n" + WebSession::ErrorText(rc));
    return -1;
  }
  std::string verdict;
  const int accepted = ReadValidationResponse(web.Body(), verdict);

  TrackLog log;
  log.points = std::move(parsed.points);
  log.downloadTime = CalendarNowUtc();
  log.description.utc = false;
  log.description.pressureAltitude = true;
  log.description.origin = accepted ? kOriginVerifiedIgc : kOriginFile;
  const int count = static_cast<int>(log.points.size());
  ReplaceCurrentTrackLog(std::move(log));
  if (status)
    *status =
        FormatPercent(accepted ? "% positions read (G-record ok)" : "% positions read", count);
  if (accepted)
    ShowNoticeBox(kCaption, verdict);
  else
    ShowErrorBox(kCaption, verdict);
  return accepted;
}
