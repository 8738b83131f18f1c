#pragma once
// The dialogs of the web services: "Send track to Aviarchive" (the upload's parameters),
// "Aviarchive competitions", "Send track with FTP"; and the upload and validation commands that
// use them.

#include <string>
#include <string_view>

class QLabel;
class QWidget;
struct TrackLog;

// The "&Aviarchive" button of the Flight statistics dialog: kml is the document built from the
// dialog's trip; status is the dialog's status line. Runs the parameters dialog and the upload.
void UploadToAviarchive(QWidget* parent, QLabel* status, std::string_view kml,
                        unsigned firstPointTime);

// Menu "Send track with &FTP".
void SendTrackWithFtp(QWidget* parent);

// Menu "Open IGC log (online validation)": asks for the file (dialog "Read track log", IGC
// files, in the IGC folder, which it then remembers) and validates it. Gives true when a file
// was loaded as the current track log; status gets the product line.
bool ValidateIgcOnline(QWidget* parent, std::string& status);
