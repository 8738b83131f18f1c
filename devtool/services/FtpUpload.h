#pragma once
// Sending a file by FTP (menu "Send track with &FTP"): the local file is stored under the remote
// name on the server, in binary mode, with the user ID and password given. TLS (explicit FTPS,
// AUTH TLS) is used when the server offers it, with its certificate verified; a server without
// it gets plain FTP. The server text may carry a leading "http://" (taken away) and a ":port"
// (21 otherwise).

#include <string>

struct FtpRequest {
  std::string server;      // the dialog's text; blanks are collapsed, at most 192 characters
  std::string userId;      // at most 199 characters
  std::string password;    // at most 199 characters
  std::string remoteName;  // at most 199 characters; a path on the server
  std::string localFile;   // path of the file to send
  bool passive = false;    // passive mode (else active)
};

// Runs the transfer and reports in a box with caption "Send track with FTP": the notice "File
// sent", or an error: "Missing server name", "Missing local file name", or "<call>(): <error>"
// for the failing step with the error named as WinINet names it ("InternetConnect():
// LOGIN_FAILURE", "FtpPutFile(): EXTENDED_ERROR 552 ..." with the server's last answer, ...).
// Stores the host name as FtpAddress, the remote name as FtpRemoteName, the passive choice as
// FtpPassiveMode and a non-empty user ID as FtpUserId. Gives 0 when the file was sent, else -1.
int SendFileByFtp(const FtpRequest& request);

// The host part of a server text: blanks collapsed, a leading "http://" removed.
std::string FtpHostName(const std::string& server);
