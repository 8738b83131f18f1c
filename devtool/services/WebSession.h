#pragma once
// One libcurl easy handle for the requests of one web command (the flight-log upload, the IGC
// validation): HTTPS only, with the server's certificate and host name verified, redirects never
// followed (the caller reads each redirect address and asks for it itself), cookies kept for the
// handle's life, and the answer collected in memory up to a fixed limit. The addresses asked for
// may carry a password in their query: nothing here writes them to a trace or a log.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef void CURL;

// The certificates trusted besides the system's store's place: a PEM file that replaces the
// system's bundle (for tests against a stand-in with a certificate of its own); empty: the
// system's bundle. Process-wide.
void SetTrustedCertificates(std::string pemFile);
std::string TrustedCertificates();

// The user agent and referer texts "Navdrop %d.%02d (Windows)".
std::string NavdropAgentText();

// How long a transfer waits to connect, and for a byte once connected, before it gives up [s].
constexpr long kWebConnectSeconds = 30;
constexpr long kWebStallSeconds = 60;

// libcurl's global state (CURL_GLOBAL_ALL) for as long as it lives: one per command that talks
// to a server.
class CurlGlobal {
 public:
  CurlGlobal();
  ~CurlGlobal();
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};

// One part of a multipart form: a field, or a file part (file name and content type set).
struct FormPart {
  std::string name;
  std::string contents;
  std::string fileName;     // a file part when not empty
  std::string contentType;  // of a file part
};

class WebSession {
 public:
  // limit: the longest answer kept [bytes]; a longer one fails the request as a write error
  // (CURLE_WRITE_ERROR). Starts libcurl's global state (CURL_GLOBAL_ALL) for its lifetime.
  explicit WebSession(std::size_t limit);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // False when libcurl could not make a handle.
  bool Valid() const { return fCurl != nullptr; }

  void SetUserAgent(const std::string& agent) { fAgent = agent; }
  void SetReferer(const std::string& referer) { fReferer = referer; }

  // The requests; each gives libcurl's result code (0 = CURLE_OK). headers: "Name: value" lines
  // ("Expect:" removes libcurl's own). The answer's body and redirect address replace the
  // previous ones.
  int Get(const std::string& url, const std::vector<std::string>& headers);
  // A POST of body as it is (an empty body gives "Content-Length: 0").
  int Post(const std::string& url, std::string_view body, const std::vector<std::string>& headers);
  // A multipart/form-data POST of parts in their order.
  int PostForm(const std::string& url, const std::vector<FormPart>& parts,
               const std::vector<std::string>& headers);

  const std::string& Body() const { return fBody; }
  // The address the last answer redirects to; false when the address could not be read
  // (redirect then empty: no redirect).
  bool Redirect(std::string& redirect) const;

  // libcurl's text for a result code.
  static std::string ErrorText(int code);
  // URL escaping of text (RFC 3986: unreserved characters stay, the others become %XX).
  static std::string Escape(std::string_view text);

 private:
  int Perform(const std::string& url, const std::vector<std::string>& headers);
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self);

  CurlGlobal fGlobal;
  CURL* fCurl = nullptr;
  std::size_t fLimit;
  std::string fBody;
  bool fOverflow = false;
  bool fCookies = false;
  std::string fAgent;
  std::string fReferer;
};
