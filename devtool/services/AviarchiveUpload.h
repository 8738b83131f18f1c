#pragma once
// The flight-log upload: the current track log's KML document sent to the Aviarchive service
// under the pilot's account, and the flight entered in the service's competitions.
//
// P is the page address "https://<AviarchiveHost setting>/avx.html". The steps, each one request
// on one libcurl handle (its cookies carry the login), status texts in quotes:
//  1. "Initiating login": POST with an empty body to P?l=2&a=37&form=login&url=&login_name=<user>
//     &pw=<password>&login=Login&lng=en (both URL-escaped). The answer must redirect to
//     P?l=2&a=28&user_id=<account>: "Login redirection info error", "No login redirection,
//     login not registered", "Bad login redirection info format", "Bad login redirection info
//     value(s)".
//  2. "Getting login page": GET of that address; the page must name P?l=2&a=38 and
//     P?l=2&user_id=<account>&a=30, else "Could not verify login page".
//  3. "Uploading data": the multipart form (form=trip_form, country_id, start, class_id,
//     brandmodel, multiplace, cnt=1, the file part tracklog "<first point time>.kml") to
//     P?l=2&user_id=<account>&a=30&no_start=y. Its redirect: none gives the notice "Track data
//     sent, but Aviarchive response indicates something is  missing"; "Upload redirection info
//     error", "Bad upload redirection info format", "Bad upload redirection info value(s)".
//  4. The outcome: "Got trip ID, track saved." (a other than 30), "Upload complete\nNo
//     competitions to enter", "Upload complete\nNo competitions selected" (choice None);
//     otherwise "Getting competition page" (a parse failure gives the notice "Competition parse
//     error\nTrack log likely saved"), the competitions chosen (all, or in the dialog), and
//     their form sent URL-encoded to P?l=2&user_id=<account>&a=30&no_start=y&trip_id=<trip>
//     &enter_comps=1: "Upload complete", or "Upload complete\nNo competitions entered" when none
//     is chosen or the dialog is cancelled.
// Every ending but a libcurl failure or a login error sends the closing request (GET P?l=2&a=38).
// Errors show in an error box (caption "Send track to Aviarchive"), results in a notice box.
// The addresses carrying the password go only over verified HTTPS and are never logged.

#include "devtool/core/GpsTime.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the parameters dialog gives.
struct UploadParameters {
  std::string userId;    // blanks collapsed, at most 39 characters
  std::string password;  // at most 39 characters
  std::string model;     // single-byte text, at most 39 characters
  std::string start;     // take-off name, single-byte, may be empty
  int classId = 0;
  int countryId = 0;
  bool tandem = false;
  enum Competitions { All = 0, None = 1, Select = 2 };
  int competitions = All;
};

// The dialog's texts as sent: each cut to 39 characters with its blanks collapsed (NormaliseText).
// Gives an empty text, or the error the dialog shows (caption "Send track to Aviarchive", the
// dialog stays): "Missing user ID", "Missing password", "Missing model".
std::string CheckUploadParameters(UploadParameters& parameters);

// Stores the parameters for the next upload (the password in the password store, never in the
// settings); the take-off name is never stored.
void StoreUploadParameters(const UploadParameters& parameters);
// The stored parameters (password from the password store; the choice of competitions All).
UploadParameters StoredUploadParameters();

// The values of a redirect address, -1 for an absent key.
struct RedirectInfo {
  int l = -1;
  int a = -1;
  int userId = -1;
  int tripId = -1;
  int enterComps = -1;
};

// Reads address, which must be page followed by "?" and key=value pairs joined by "&" (no empty
// key or value, no "&" at the end; nothing after "?" gives every value -1); the values of l, a,
// user_id, trip_id and enter_comps must be decimal digits, other keys are skipped. Gives 0, or -1
// for a malformed address.
int ParseRedirectUrl(std::string_view address, std::string_view page, RedirectInfo& info);

struct CompetitionEntry {
  std::string name;   // the check box's field name
  std::string value;  // its value, the competition's title
  bool selected = true;
};

struct CompetitionForm {
  std::vector<CompetitionEntry> competitions;  // at most two
  std::string submitName;
  std::string submitValue;
};

// Reads the competition page: a first tag form with method='post' and action='; the first two
// check boxes and the submit control up to /form. Gives 0, or -1 when the page does not have
// that shape or no check box.
int ParseCompetitionForm(std::string_view page, CompetitionForm& form);

// The form body: name=value of each selected competition and of the submit control, joined by
// "&", names and values URL-encoded (blank as "+").
std::string CompetitionFormBody(const CompetitionForm& form);

// "https://<host>/avx.html" for the host setting.
std::string AviarchivePageAddress();

// The longest answer the upload keeps [bytes]; a longer one fails as a libcurl write error.
constexpr std::size_t kAviarchiveAnswerMax = 4 * 1024 * 1024;

// What the upload asks of its window.
class IAviarchiveSteps {
 public:
  virtual ~IAviarchiveSteps() = default;
  // The status line of the Flight statistics dialog.
  virtual void Status(const std::string& text) = 0;
  // The dialog "Aviarchive competitions" over form's competitions (all checked at first):
  // true with the check marks taken, false when cancelled.
  virtual bool ChooseCompetitions(CompetitionForm& form) = 0;
};

// Runs the upload of kml (the document's bytes) with parameters; firstPoint names the file.
// Gives 0 when the service took the track, -1 otherwise.
int SendTrackToAviarchive(const UploadParameters& parameters, std::string_view kml,
                          GpsTime firstPoint, IAviarchiveSteps& steps);
