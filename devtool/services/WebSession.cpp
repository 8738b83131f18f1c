/*
 * Wraps one libcurl easy handle per WebSession. Each request method sets its own body option, then
 * Perform applies the shared HTTPS, certificate, cookie, timeout and header settings, runs the
 * transfer and collects the answer through Write into fBody up to the size limit. A process-wide
 * certificate file path, guarded by a mutex, is read again by every Perform. CurlGlobal brackets
 * libcurl's global setup and cleanup. Because fGlobal is declared before fCurl, the global init
 * runs before curl_easy_init and the global cleanup runs after curl_easy_cleanup.
 */
#include "devtool/services/WebSession.h"

#include "devtool/tracklog/ProgramVersion.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex gTrustMutex;
// A function-local static, so the path exists before its first use; it is read and written only
// while gTrustMutex is held.
std::string& Trusted() {
  static std::string file;
  return file;
}

// A header list that frees itself.
class HeaderList {
 public:
  explicit HeaderList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      // curl_slist_append gives null on failure and leaves the list as it was, so the lines added
      // so far are kept and the remaining lines are dropped, rather than the whole list being
      // lost.
      curl_slist* grown = curl_slist_append(fList, line.c_str());
      if (!grown) break;
      fList = grown;
    }
  }
  ~HeaderList() { curl_slist_free_all(fList); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  curl_slist* get() const { return fList; }

 private:
  curl_slist* fList = nullptr;
};

}  // namespace

void SetTrustedCertificates(std::string pemFile) {
  std::lock_guard<std::mutex> lock(gTrustMutex);
  Trusted() = std::move(pemFile);
}

// Returns a copy taken under the lock, so a caller keeps a stable path even while another thread
// sets a new one.
std::string TrustedCertificates() {
  std::lock_guard<std::mutex> lock(gTrustMutex);
  return Trusted();
}

std::string NavdropAgentText() {
  const int version = NavdropVersionNumber();
  char text[48];
  // The version number holds the minor part in its last two digits: 123 gives 1.23 and 105 gives
  // 1.05.
  std::snprintf(text, sizeof text, "Navdrop %d.%02d (Windows)", version / 100, version % 100);
  return text;
}

CurlGlobal::CurlGlobal() {
  curl_global_init(CURL_GLOBAL_ALL);
}

CurlGlobal::~CurlGlobal() {
  curl_global_cleanup();
}

WebSession::WebSession(std::size_t limit) : fCurl(curl_easy_init()), fLimit(limit) {}

WebSession::~WebSession() {
  if (fCurl) curl_easy_cleanup(fCurl);
}

std::size_t WebSession::Write(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<WebSession*>(self);
  const std::size_t bytes = size * count;
  // The answer with its terminating NUL must fit the limit.
  if (session->fBody.size() + bytes + 1 > session->fLimit) {
    // With limit 1000 and 900 bytes kept, a 100-byte chunk gives 900 + 100 + 1 = 1001 > 1000 and
    // fails, so at most limit - 1 bytes are ever kept.
    session->fOverflow = true;
    return 0;  // libcurl ends the request with CURLE_WRITE_ERROR
  }
  session->fBody.append(data, bytes);
  return bytes;
}

int WebSession::Perform(const std::string& url, const std::vector<std::string>& headers) {
  // Each request starts from an empty answer and a cleared overflow flag, so Body never mixes two
  // transfers.
  fBody.clear();
  fOverflow = false;
  HeaderList list(headers);
  CURL* c = fCurl;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Verified HTTPS only, for the request and for anything it could lead to.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Kept in a local until curl_easy_perform returns, because CURLOPT_CAINFO is given this string's
  // c_str().
  const std::string trusted = TrustedCertificates();
  if (!trusted.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, trusted.c_str());
  // Redirects are not followed, so Redirect can report the address and the caller decides whether
  // to request it.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // The cookie engine, in memory only; switched on once for the handle's life.
  if (!fCookies) curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  fCookies = true;
  // Stops libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kWebConnectSeconds);
  // Together with the next line, this aborts a transfer that stays below 1 byte/s for
  // kWebStallSeconds.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kWebStallSeconds);
  if (!fAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, fAgent.c_str());
  if (!fReferer.empty()) curl_easy_setopt(c, CURLOPT_REFERER, fReferer.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WebSession::Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  const CURLcode rc = curl_easy_perform(c);
  // Cleared while list is still alive, so the handle does not point at freed header lines when its
  // next request starts.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  return static_cast<int>(rc);
}

int WebSession::Get(const std::string& url, const std::vector<std::string>& headers) {
  if (!fCurl) return CURLE_FAILED_INIT;
  // Needed because the same handle may have posted before; this switches it back to GET.
  curl_easy_setopt(fCurl, CURLOPT_HTTPGET, 1L);
  return Perform(url, headers);
}

int WebSession::Post(const std::string& url, std::string_view body,
                     const std::vector<std::string>& headers) {
  if (!fCurl) return CURLE_FAILED_INIT;
  curl_easy_setopt(fCurl, CURLOPT_POST, 1L);
  // The size first: libcurl then copies exactly that many bytes.
  curl_easy_setopt(fCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(fCurl, CURLOPT_COPYPOSTFIELDS, body.data());
  return Perform(url, headers);
}

int WebSession::PostForm(const std::string& url, const std::vector<FormPart>& parts,
                         const std::vector<std::string>& headers) {
  if (!fCurl) return CURLE_FAILED_INIT;
  curl_mime* mime = curl_mime_init(fCurl);
  if (!mime) return CURLE_OUT_OF_MEMORY;
  for (const FormPart& part : parts) {
    curl_mimepart* p = curl_mime_addpart(mime);
    if (!p) {
      curl_mime_free(mime);
      return CURLE_OUT_OF_MEMORY;
    }
    curl_mime_name(p, part.name.c_str());
    curl_mime_data(p, part.contents.data(), part.contents.size());
    if (!part.fileName.empty()) {
      curl_mime_filename(p, part.fileName.c_str());
      if (!part.contentType.empty()) curl_mime_type(p, part.contentType.c_str());
    }
  }
  curl_easy_setopt(fCurl, CURLOPT_MIMEPOST, mime);
  const int rc = Perform(url, headers);
  // The handle is detached from the form before curl_mime_free, so it never refers to the freed
  // parts.
  curl_easy_setopt(fCurl, CURLOPT_MIMEPOST, nullptr);
  curl_mime_free(mime);
  return rc;
}

bool WebSession::Redirect(std::string& redirect) const {
  redirect.clear();
  char* address = nullptr;
  // With redirects not followed, CURLINFO_REDIRECT_URL gives the address the last answer points
  // to, or null when there is none. A null address leaves redirect empty and still returns true.
  if (!fCurl || curl_easy_getinfo(fCurl, CURLINFO_REDIRECT_URL, &address) != CURLE_OK) return false;
  if (address) redirect = address;
  return true;
}

std::string WebSession::ErrorText(int code) {
  return curl_easy_strerror(static_cast<CURLcode>(code));
}

std::string WebSession::Escape(std::string_view text) {
  // A null result gives an empty string, the same as escaping empty text. Otherwise libcurl's
  // buffer is copied and then released with curl_free.
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}
