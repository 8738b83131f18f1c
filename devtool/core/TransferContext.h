#pragma once
// What a long device operation (a protocol, a file reader) receives to report its progress and
// to learn that the user wants it stopped. The protocol never knows whether a window, the host
// program or a test is listening.

#include "devtool/core/TrackPoint.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ITransferContext {
 public:
  virtual ~ITransferContext() = default;
  // The main window's status line ("Track position 400 (2m 5s)").
  virtual void SetStatus(std::string_view text) = 0;
  // The main window's product line (the unit's name).
  virtual void SetProduct(std::string_view text) = 0;
  // A progress text for the host program ("Progress 400/1200").
  virtual void Notify(std::string_view text) = 0;
  // An error box with its caption (the operation) and text; suppressed in a run without a
  // window (ShowErrorBox).
  virtual void ShowError(std::string_view caption, std::string_view text);
  // Live positions and waypoint counts for the host (SENDLOG, "Waypoint count"), paced as
  // NotifyPosition and NotifyWaypointCount of Notify.h pace them. StartPositions is called when
  // a track log download starts, StartWaypointCounts when a waypoint download starts.
  virtual void StartPositions();
  virtual void NotifyPosition(const TrackPointRecord& point);
  virtual void StartWaypointCounts();
  virtual void NotifyWaypointCount(int count);
  // True once a stop was asked for; operations poll it between packets, lines or records.
  virtual bool Aborted() { return fAbort.load(); }
  // Asks the operation to stop; callable from any thread, it never waits.
  void RequestAbort() { fAbort.store(true); }

 private:
  std::atomic<bool> fAbort{false};
};

// The batch notifier: progress texts go to the host (NotifyHost); the status and product lines
// of a run without a window go nowhere.
class HostNotifier final : public ITransferContext {
 public:
  void SetStatus(std::string_view) override {}
  void SetProduct(std::string_view) override {}
  void Notify(std::string_view text) override;
};

// The main window: the two lines go to the window (sinks it gives, called on the calling
// thread), progress texts to the host as well.
class StatusLines final : public ITransferContext {
 public:
  using LineSink = std::function<void(std::string_view)>;
  StatusLines(LineSink status, LineSink product)
      : fStatus(std::move(status)), fProduct(std::move(product)) {}
  void SetStatus(std::string_view text) override;
  void SetProduct(std::string_view text) override;
  void Notify(std::string_view text) override;

 private:
  LineSink fStatus, fProduct;
};

// Records every text in order, for tests; can ask for a stop after a number of polls.
class TransferRecorder final : public ITransferContext {
 public:
  enum class Kind { Status, Product, Notify };
  struct Entry {
    Kind kind;
    std::string text;
    bool operator==(const Entry&) const = default;
  };

  void SetStatus(std::string_view text) override { Add(Kind::Status, text); }
  void SetProduct(std::string_view text) override { Add(Kind::Product, text); }
  void Notify(std::string_view text) override { Add(Kind::Notify, text); }
  // Counts the poll; true from the n-th poll on when AbortAfterPolls(n) was given.
  bool Aborted() override;

  void AbortAfterPolls(int polls);
  int Polls() const;
  std::vector<Entry> Entries() const;
  // The texts of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;

 private:
  void Add(Kind kind, std::string_view text);

  mutable std::mutex fMutex;
  std::vector<Entry> fEntries;
  int fPolls = 0;
  int fAbortAt = 0;  // 0 = never
};
