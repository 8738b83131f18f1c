#include "devtool/protocols/mtk/MtkRoutines.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/mtk/MtkLog.h"
#include "devtool/protocols/mtk/SentenceReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace mtk {

namespace {

namespace fn = access_function;

constexpr std::uint32_t kAnsweredPause = 300;  // [ms] after each answered command
constexpr std::uint32_t kImageGranule = 65536;
constexpr int kChunkTries = 3;
constexpr int kEraseSeconds = 30;

// One step of a conversation: its caption, the text for no answer, and how its wait ended.
class Session {
 public:
  Session(GpsAccessBlock& block, SentenceReader& reader) : fBlock(block), fReader(reader) {}

  GpsAccessBlock& Block() { return fBlock; }

  // Sends command awaiting answer and waits; on failure the step's error (none for a stop) and
  // false. silence is the text when nothing answered.
  bool Ask(std::string_view command, Answer answer, std::uint32_t waitMs, const char* caption,
           const char* silence, AnswerValues& values) {
    const std::optional<SentenceReader::Wait> wait =
        Exchange(command, answer, waitMs, caption, values);
    return wait && Judge(*wait, caption, silence);
  }

  // Sends command awaiting answer (of address, for a chunk) and gives how the wait ended;
  // nothing after a write error, which is reported.
  std::optional<SentenceReader::Wait> Exchange(std::string_view command, Answer answer,
                                               std::uint32_t waitMs, const char* caption,
                                               AnswerValues& values, std::uint32_t address = 0) {
    fReader.Await(answer, address);
    if (WriteSerialText(fBlock, command) != 0) {
      Fail(caption, "COM port write error");
      return std::nullopt;
    }
    return fReader.WaitForAnswer(waitMs, values);
  }

  // The wait's end as the worker reads it: a read failure first, then a stop, then silence.
  bool Judge(SentenceReader::Wait wait, const char* caption, const char* silence) {
    switch (wait) {
      case SentenceReader::Wait::Answered:
        return true;
      case SentenceReader::Wait::ReadFailed:
        return Fail(caption, "COM port read error");
      case SentenceReader::Wait::Aborted:
        return Fail(caption, nullptr);
      case SentenceReader::Wait::TimedOut:
        return Fail(caption, silence);
    }
    return false;
  }

  // A stop shows no box: the status line says "Transfer aborted".
  bool Fail(const char* caption, const char* text) {
    if (text)
      ReportAccessError(fBlock, text, caption);
    else
      ShowAccessStatus(fBlock, "Transfer aborted");
    return false;
  }

  SentenceReader& Reader() { return fReader; }

 private:
  GpsAccessBlock& fBlock;
  SentenceReader& fReader;
};

bool ReadProduct(Session& s) {
  GpsAccessBlock& block = s.Block();
  const int tries = std::max(block.connectTries, 1);
  AnswerValues values;
  for (int i = 0; i < tries; ++i) {
    ShowAccessStatus(block, "Get product information");
    const std::optional<SentenceReader::Wait> wait =
        s.Exchange(kProductQuery, Answer::Product, 1000, "Get product information", values);
    if (!wait) return false;
    if (*wait == SentenceReader::Wait::TimedOut) continue;
    if (!s.Judge(*wait, "Get product information", nullptr)) return false;
    ShowAccessStatus(block, "Product data read");
    std::string display = "Pentagram: " + values.release + "," + values.build;
    if (display.size() > 50) display.resize(50);
    ShowAccessProduct(block, display);
    PauseWorker(block, 500);
    return true;
  }
  return s.Fail("Get product information", "No product data received");
}

// Logging status, logging off; gives whether logging was on (status bit 1).
bool StopLogging(Session& s, bool& wasLogging) {
  GpsAccessBlock& block = s.Block();
  AnswerValues values;
  ShowAccessStatus(block, "Get logging status");
  if (!s.Ask(kStatusQuery, Answer::Status, 500, "Get logging status", "No logging status response",
             values))
    return false;
  wasLogging = (values.status & 2) != 0;
  PauseWorker(block, kAnsweredPause);
  ShowAccessStatus(block, "Turn off logging");
  if (!s.Ask(kStopLogging, Answer::StopAck, 500, "Turn off logging", "No response received",
             values))
    return false;
  PauseWorker(block, kAnsweredPause);
  return true;
}

bool RestartLogging(Session& s) {
  AnswerValues values;
  ShowAccessStatus(s.Block(), "Turn on logging");
  if (!s.Ask(kStartLogging, Answer::StartAck, 500, "Turn on logging", "No response received",
             values))
    return false;
  PauseWorker(s.Block(), kAnsweredPause);
  return true;
}

bool ReadMemory(Session& s, std::vector<std::uint8_t>& image) {
  GpsAccessBlock& block = s.Block();
  AnswerValues values;
  const char* caption = "Get memory used";
  ShowAccessStatus(block, caption);
  if (!s.Ask(kMemoryQuery, Answer::MemoryUsed, 500, caption, "No response received", values))
    return false;
  PauseWorker(block, kAnsweredPause);
  const std::uint32_t used = values.memoryUsed;
  if (used == 0) return s.Fail(caption, "Zero used memory");
  if (used > kMaxMemory) return s.Fail(caption, "More than 64MB....");
  try {
    image.assign((used + kImageGranule - 1) / kImageGranule * kImageGranule, 0xFF);
  } catch (const std::bad_alloc&) {
    return s.Fail(caption, "Could not allocate memory");
  }

  const std::uint32_t total = (used + kChunkSize - 1) / kChunkSize * kChunkSize;
  const std::uint64_t start = TickCount();
  std::uint64_t lastShown = start;
  for (std::uint32_t address = 0; address < total; address += kChunkSize) {
    const std::string request = ChunkRequest(address);
    bool answered = false;
    for (int attempt = 0; attempt < kChunkTries && !answered; ++attempt) {
      const std::optional<SentenceReader::Wait> wait =
          s.Exchange(request, Answer::Chunk, 500, "Read log data", values, address);
      if (!wait) return false;
      if (*wait == SentenceReader::Wait::TimedOut) continue;
      if (!s.Judge(*wait, "Read log data", nullptr)) return false;
      answered = true;
    }
    if (!answered) return s.Fail("Read log data", "No response for data chunk");
    std::memcpy(image.data() + values.address, values.chunk.data(), kChunkSize);
    const std::uint64_t now = TickCount();
    if (address > 0 && now - lastShown >= 1000) {
      lastShown = now;
      const std::uint64_t done = address + kChunkSize;
      const std::string text =
          FormatPercent("Time left (s): %", (now - start) * (total - done) / done / 1000);
      ShowAccessStatus(block, text);
      block.context.Notify(text);
    }
  }
  return true;
}

int Download(Session& s) {
  GpsAccessBlock& block = s.Block();
  if (!ReadProduct(s)) return -1;
  block.selection[0] = block.selection[1] = -1;  // no competition selection from a logger
  bool wasLogging = false;
  if (!StopLogging(s, wasLogging)) return -1;
  std::vector<std::uint8_t> image;
  if (!ReadMemory(s, image)) return -1;
  if (wasLogging && !RestartLogging(s)) return -1;
  s.Reader().Stop();
  PauseWorker(block, 200);

  TrackPoints points;
  std::string error;
  const int count = DecodeLog(image, points, error);
  if (count < 0) {
    ReportAccessError(block, error, "Parse log data");
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% points received", count));
  block.description.utc = true;
  block.description.pressureAltitude = false;
  block.description.origin = kOriginDownload;
  block.description.familyCode = family_code::kMtk;
  block.data = std::move(points);
  return count;
}

int Erase(Session& s) {
  GpsAccessBlock& block = s.Block();
  if (!ReadProduct(s)) return -1;
  bool wasLogging = false;
  if (!StopLogging(s, wasLogging)) return -1;
  ShowAccessStatus(block, FormatPercent("Erasing (%)", kEraseSeconds));
  s.Reader().Await(Answer::EraseAck);
  if (WriteSerialText(block, kEraseLog) != 0) {
    s.Fail("Erase log", "COM port write error");
    return -1;
  }
  AnswerValues values;
  bool answered = false;
  for (int left = kEraseSeconds - 1; left >= 0 && !answered; --left) {
    const SentenceReader::Wait wait = s.Reader().WaitForAnswer(1000, values);
    if (wait == SentenceReader::Wait::TimedOut) {
      if (left > 0) ShowAccessStatus(block, FormatPercent("Erasing (%)", left));
      continue;
    }
    if (!s.Judge(wait, "Erase log", nullptr)) return -1;
    answered = true;
  }
  if (!answered) {
    s.Fail("Erase log", "No response received");
    return -1;
  }
  PauseWorker(block, kAnsweredPause);
  if (wasLogging && !RestartLogging(s)) return -1;
  ShowAccessStatus(block, "Erase completed");
  return 0;
}

}  // namespace

int MtkTransfer(GpsAccessBlock& block) {
  if (ConnectSerial(block) != 0) return -1;
  SentenceReader reader(block);
  reader.Start();
  Session session(block, reader);
  const int result = block.function == fn::kEraseTrackLog ? Erase(session) : Download(session);
  reader.Stop();
  return result;
}

}  // namespace mtk
