#pragma once
// The device tool's end of the notification channel (platform/NotificationChannel.h): the link
// to the host found when the command line was read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class HostLink {
 public:
  virtual ~HostLink() = default;
  // Sends text (single-byte, sent as it is) with dwData and waits until the host has taken it.
  // Returns 0, or -1 when the host is gone or did not answer in time; after such a failure the
  // link is dead and every later send returns -1 at once, so a stuck host costs one time-out.
  virtual int Send(std::uint32_t dwData, std::string_view text) = 0;
};

// How long one send may wait for the host [ms].
constexpr int kHostAnswerTimeoutMs = 10000;

// Looks up the host listening under name (the NOTIFY value). A host is found only when it
// listens at this moment and, where the system can tell, runs as the same user (the socket
// file and the peer of the connection must belong to this user). Gives the link, or null when
// there is no such host: then nothing is ever sent, as with a host that starts later.
std::shared_ptr<HostLink> FindHost(const std::string& name,
                                   int answerTimeoutMs = kHostAnswerTimeoutMs);

// A link that records every frame, for tests. Thread-safe.
class RecordingHostLink : public HostLink {
 public:
  struct Frame {
    std::uint32_t dwData;
    std::string text;
  };
  int Send(std::uint32_t dwData, std::string_view text) override;
  std::vector<Frame> Frames() const;
  std::vector<std::string> Texts() const;
  void Clear();

 private:
  mutable std::mutex fMutex;
  std::vector<Frame> fFrames;
};
