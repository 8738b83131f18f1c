#include "devtool/services/FtpUpload.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/files/XmlScan.h"
#include "devtool/services/WebSession.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

constexpr std::string_view kCaption = "Send track with FTP";

std::string Cut(const std::string& text, std::size_t max) {
  return text.substr(0, max);
}

// The server's answers, the last complete line kept for the error text.
std::size_t ServerLine(char* data, std::size_t size, std::size_t count, void* last) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  if (!line.empty()) *static_cast<std::string*>(last) = line;
  return size * count;
}

// The failing step and its error, named as WinINet names them.
std::string ErrorText(CURLcode rc, const std::string& lastAnswer) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "InternetConnect(): NAME_NOT_RESOLVED";
    case CURLE_COULDNT_CONNECT:
      return "InternetConnect(): CANNOT_CONNECT";
    case CURLE_OPERATION_TIMEDOUT:
      return "InternetConnect(): TIMEOUT";
    case CURLE_LOGIN_DENIED:
      return "InternetConnect(): LOGIN_FAILURE";
    case CURLE_URL_MALFORMAT:
      return "InternetConnect(): INVALID_URL";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
      return "InternetConnect(): SECURITY_CHANNEL_ERROR";
    case CURLE_READ_ERROR:
      return "FtpPutFile(): " + WebSession::ErrorText(rc);
    default:
      break;
  }
  if (!lastAnswer.empty()) return "FtpPutFile(): EXTENDED_ERROR " + lastAnswer;
  return "FtpPutFile(): " + WebSession::ErrorText(rc);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string FtpHostName(const std::string& server) {
  std::string host = NormaliseText(Cut(server, 192));
  if (host.rfind("http://", 0) == 0) host.erase(0, 7);
  return host;
}

int SendFileByFtp(const FtpRequest& request) {
  if (request.localFile.empty()) {
    ShowErrorBox("Send file", "Missing local file name");
    return -1;
  }
  SetSettingNumber(Setting::FtpPassiveMode, request.passive ? 1 : 0);
  const std::string host = FtpHostName(request.server);
  if (host.empty()) {
    ShowErrorBox(kCaption, "Missing server name");
    return -1;
  }
  SetSettingText(Setting::FtpAddress, host);
  const std::string user = Cut(request.userId, 199);
  if (!user.empty()) SetSettingText(Setting::FtpUserId, user);
  const std::string remote = Cut(request.remoteName, 199);
  SetSettingText(Setting::FtpRemoteName, remote);

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(request.localFile.c_str(), "rb"));
  if (!file) {
    ShowErrorBox(kCaption, "FtpPutFile(): FILE_NOT_FOUND");
    return -1;
  }
  CurlGlobal global;
  CURL* curl = curl_easy_init();
  if (!curl) {
    ShowErrorBox(kCaption, "InternetOpen(): OUT_OF_HANDLES");
    return -1;
  }
  // The remote name is a path: each of its parts escaped, the slashes kept.
  std::string path;
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = remote.find('/', from);
    path += WebSession::Escape(remote.substr(from, slash - from));
    if (slash == std::string::npos) break;
    path += '/';
    from = slash + 1;
  }
  const std::string url = "ftp://" + host + "/" + path;
  std::string lastAnswer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  const std::string password = Cut(request.password, 199);
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string trusted = TrustedCertificates();
  if (!trusted.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);  // binary
  curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
  if (!request.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ServerLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &lastAnswer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kWebConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kWebStallSeconds);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    ShowErrorBox(kCaption, ErrorText(rc, lastAnswer));
    return -1;
  }
  ShowNoticeBox(kCaption, "File sent");
  return 0;
}
