#include "devtool/services/AviarchiveUpload.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/PasswordStore.h"
#include "devtool/core/Settings.h"
#include "devtool/files/XmlScan.h"
#include "devtool/services/WebSession.h"
#include "platform/Windows1252.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view kCaption = "Send track to Aviarchive";
constexpr std::string_view kStartCaption = "Initiate track upload to Aviarchive";

bool Digits(std::string_view text, int& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The text after key (e.g. "name='") up to the next single quote; false when key is missing or
// the value is not closed.
bool QuotedAfter(std::string_view attributes, std::string_view key, std::string& value) {
  const std::size_t at = attributes.find(key);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = attributes.substr(at + key.size());
  const std::size_t end = rest.find('\'');
  if (end == std::string_view::npos) return false;
  value = std::string(rest.substr(0, end));
  return true;
}

// application/x-www-form-urlencoded: unreserved characters stay, a blank becomes "+", the
// others %XX.
std::string FormEncoded(std::string_view text) {
  std::string out = WebSession::Escape(text);
  // A "%20" can only stand for a blank: a "%" of the text is "%25".
  for (std::size_t at = out.find("%20"); at != std::string::npos; at = out.find("%20", at + 1))
    out.replace(at, 3, "+");
  return out;
}

const std::vector<std::string> kPageHeaders{"Expect:", "Content-Length: 0", "Accept: text/html"};
const std::vector<std::string> kPostHeaders{"Expect:", "Accept: text/html"};

class Upload {
 public:
  Upload(const UploadParameters& p, std::string_view kml, GpsTime first, IAviarchiveSteps& steps)
      : fP(p),
        fKml(kml),
        fFirst(first),
        fSteps(steps),
        fPage(AviarchivePageAddress()),
        fWeb(kAviarchiveAnswerMax) {}

  int Run() {
    if (!fWeb.Valid()) {
      ShowErrorBox(kStartCaption, "Failed to initialize libcurl");
      return -1;
    }
    fWeb.SetUserAgent(NavdropAgentText());
    if (Login() != 0 || CheckLoginPage() != 0) return -1;
    return SendTrack();
  }

 private:
  bool Failed(int rc) {
    if (rc == 0) return false;
    ShowErrorBox(kCaption, "libcurl error:\r\n" + WebSession::ErrorText(rc));
    return true;
  }

  void Close() { fWeb.Get(fPage + "?l=2&a=38", kPageHeaders); }

  // The result text in a notice box after the closing request.
  int Finish(const std::string& result, int rc = 0) {
    Close();
    ShowNoticeBox(kCaption, result);
    fSteps.Status("Upload complete");
    return rc;
  }

  int Error(const std::string& text) {
    ShowErrorBox(kCaption, text);
    return -1;
  }

  int CloseWithError(const std::string& text) {
    Close();
    return Error(text);
  }

  int Login() {
    fSteps.Status("Initiating login");
    // The address carries the password: built here, handed to libcurl, never shown or logged.
    const std::string address =
        fPage + "?l=2&a=37&form=login&url=&login_name=" + WebSession::Escape(fP.userId) +
        "&pw=" + WebSession::Escape(fP.password) + "&login=Login&lng=en";
    if (Failed(fWeb.Post(address, "", kPageHeaders))) return -1;
    std::string redirect;
    if (!fWeb.Redirect(redirect)) return Error("Login redirection info error");
    if (redirect.empty()) return Error("No login redirection, login not registered");
    RedirectInfo info;
    if (ParseRedirectUrl(redirect, fPage, info) != 0)
      return Error("Bad login redirection info format");
    if (info.l != 2 || info.a != 28 || info.userId < 0)
      return Error("Bad login redirection info value(s)");
    fAccount = info.userId;
    fLoginPage = redirect;
    return 0;
  }

  int CheckLoginPage() {
    fSteps.Status("Getting login page");
    if (Failed(fWeb.Get(fLoginPage, kPageHeaders))) return -1;
    const std::string& page = fWeb.Body();
    const std::string form = fPage + "?l=2&user_id=" + std::to_string(fAccount) + "&a=30";
    if (page.empty() || page.find(fPage + "?l=2&a=38") == std::string::npos ||
        page.find(form) == std::string::npos)
      return Error("Could not verify login page");
    return 0;
  }

  int SendTrack() {
    fSteps.Status("Uploading data");
    char fileName[24];
    std::snprintf(fileName, sizeof fileName, "%u.kml", static_cast<unsigned>(fFirst));
    const std::vector<FormPart> parts{
        {"form", "trip_form", "", ""},
        {"country_id", std::to_string(fP.countryId), "", ""},
        {"start", platform::Windows1252ToUtf8(fP.start), "", ""},
        {"class_id", std::to_string(fP.classId), "", ""},
        {"brandmodel", platform::Windows1252ToUtf8(fP.model), "", ""},
        {"multiplace", fP.tandem ? "y" : "", "", ""},
        {"cnt", "1", "", ""},
        {"tracklog", std::string(fKml), fileName, "application/vnd.google-earth.kml+xml"}};
    const std::string account = std::to_string(fAccount);
    if (Failed(fWeb.PostForm(fPage + "?l=2&user_id=" + account + "&a=30&no_start=y", parts,
                             kPostHeaders)))
      return -1;
    std::string redirect;
    if (!fWeb.Redirect(redirect)) return Error("Upload redirection info error");
    if (redirect.empty()) {
      Close();
      ShowNoticeBox(kCaption,
                    "Track data sent, but Aviarchive response indicates something is  missing");
      fSteps.Status("Track data sent");
      return 0;
    }
    RedirectInfo info;
    if (ParseRedirectUrl(redirect, fPage, info) != 0)
      return CloseWithError("Bad upload redirection info format");
    if (info.l != 2 || info.userId != fAccount || info.a < 0 || info.tripId < 0)
      return CloseWithError("Bad upload redirection info value(s)");
    if (info.a != 30) return Finish("Got trip ID, track saved.");
    if (info.enterComps != 1) return Finish("Upload complete\nNo competitions to enter");
    if (fP.competitions == UploadParameters::None)
      return Finish("Upload complete\nNo competitions selected");
    return EnterCompetitions(redirect, info.tripId);
  }

  int EnterCompetitions(const std::string& page, int tripId) {
    fSteps.Status("Getting competition page");
    if (Failed(fWeb.Get(page, kPageHeaders))) return -1;
    CompetitionForm form;
    if (ParseCompetitionForm(fWeb.Body(), form) != 0) {
      Close();
      ShowNoticeBox(kCaption, "Competition parse error\nTrack log likely saved");
      return 0;
    }
    // Cancel in the dialog enters nothing.
    if (fP.competitions == UploadParameters::Select && !fSteps.ChooseCompetitions(form))
      for (CompetitionEntry& c : form.competitions)
        c.selected = false;
    bool any = false;
    for (const CompetitionEntry& c : form.competitions)
      any = any || c.selected;
    if (!any) return Finish("Upload complete\nNo competitions entered");
    const std::string address = fPage + "?l=2&user_id=" + std::to_string(fAccount) +
                                "&a=30&no_start=y&trip_id=" + std::to_string(tripId) +
                                "&enter_comps=1";
    if (Failed(fWeb.Post(address, CompetitionFormBody(form), kPostHeaders))) return -1;
    return Finish("Upload complete");
  }

  const UploadParameters& fP;
  std::string_view fKml;
  GpsTime fFirst;
  IAviarchiveSteps& fSteps;
  std::string fPage;
  WebSession fWeb;
  int fAccount = -1;
  std::string fLoginPage;
};

}  // namespace

std::string CheckUploadParameters(UploadParameters& p) {
  const auto read = [](std::string& text) { text = NormaliseText(text.substr(0, 39)); };
  read(p.userId);
  read(p.password);
  read(p.model);
  read(p.start);
  if (p.userId.empty()) return "Missing user ID";
  if (p.password.empty()) return "Missing password";
  if (p.model.empty()) return "Missing model";
  return {};
}

void StoreUploadParameters(const UploadParameters& p) {
  SetSettingText(Setting::AviarchiveUserId, p.userId);
  StorePassword(p.password);
  SetSettingText(Setting::AviarchiveModel, p.model);
  SetSettingNumber(Setting::AviarchiveClass, static_cast<std::uint32_t>(p.classId));
  SetSettingNumber(Setting::AviarchiveCountry, static_cast<std::uint32_t>(p.countryId));
  SetSettingNumber(Setting::AviarchiveTandem, p.tandem ? 1 : 0);
  SetSettingNumber(Setting::AviarchiveCompSelect, static_cast<std::uint32_t>(p.competitions));
}

UploadParameters StoredUploadParameters() {
  UploadParameters p;
  p.userId = SettingText(Setting::AviarchiveUserId);
  p.password = StoredPassword();
  p.model = SettingText(Setting::AviarchiveModel);
  p.classId = static_cast<int>(SettingNumber(Setting::AviarchiveClass));
  p.countryId = static_cast<int>(SettingNumber(Setting::AviarchiveCountry));
  p.tandem = SettingNumber(Setting::AviarchiveTandem) != 0;
  return p;
}

int ParseRedirectUrl(std::string_view address, std::string_view page, RedirectInfo& info) {
  info = RedirectInfo();
  if (address.size() <= page.size() || address.substr(0, page.size()) != page ||
      address[page.size()] != '?')
    return -1;
  std::string_view rest = address.substr(page.size() + 1);
  if (rest.empty()) return 0;  // nothing to read: every value absent
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == pair.size()) return -1;
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value = pair.substr(eq + 1);
    int* slot = key == "l"             ? &info.l
                : key == "a"           ? &info.a
                : key == "user_id"     ? &info.userId
                : key == "trip_id"     ? &info.tripId
                : key == "enter_comps" ? &info.enterComps
                                       : nullptr;
    if (slot && !Digits(value, *slot)) return -1;
    if (amp == std::string_view::npos) return 0;
    rest = rest.substr(amp + 1);
    if (rest.empty()) return -1;  // "&" at the very end
  }
}

int ParseCompetitionForm(std::string_view page, CompetitionForm& form) {
  form = CompetitionForm();
  if (page.empty()) return -1;
  XmlScanner scanner(page);
  XmlTag tag;
  if (scanner.Next(tag) != 0 || tag.name != "form" ||
      tag.attributes.find("method='post'") == std::string_view::npos ||
      tag.attributes.find("action='") == std::string_view::npos)
    return -1;
  while (scanner.Next(tag) == 0) {
    if (tag.name == "/form") return form.competitions.empty() ? -1 : 0;
    if (tag.name != "input") continue;
    if (tag.attributes.find("type='checkbox'") != std::string_view::npos) {
      if (form.competitions.size() >= 2) continue;
      CompetitionEntry entry;
      if (!QuotedAfter(tag.attributes, "name='", entry.name) ||
          !QuotedAfter(tag.attributes, "value='", entry.value))
        return -1;
      form.competitions.push_back(std::move(entry));
    } else if (tag.attributes.find("type='submit'") != std::string_view::npos) {
      if (!QuotedAfter(tag.attributes, "name='", form.submitName) ||
          !QuotedAfter(tag.attributes, "value='", form.submitValue))
        return -1;
    }
  }
  return -1;  // no /form
}

std::string CompetitionFormBody(const CompetitionForm& form) {
  std::string body;
  for (const CompetitionEntry& c : form.competitions) {
    if (!c.selected) continue;
    if (!body.empty()) body += '&';
    body += FormEncoded(c.name) + "=" + FormEncoded(c.value);
  }
  body += "&" + FormEncoded(form.submitName) + "=" + FormEncoded(form.submitValue);
  return body;
}

std::string AviarchivePageAddress() {
  return "https://" + SettingText(Setting::AviarchiveHost) + "/avx.html";
}

int SendTrackToAviarchive(const UploadParameters& parameters, std::string_view kml,
                          GpsTime firstPoint, IAviarchiveSteps& steps) {
  Upload upload(parameters, kml, firstPoint, steps);
  return upload.Run();
}
