#include "devtool/protocols/mtk/SentenceReader.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"

#include <chrono>

namespace mtk {

namespace {
constexpr std::size_t kSentenceLimit = 3000;  // a longer sentence is dropped
constexpr std::size_t kReadSize = 2000;
}  // namespace

SentenceReader::SentenceReader(GpsAccessBlock& block) : fBlock(block) {}

SentenceReader::~SentenceReader() {
  Stop();
}

void SentenceReader::Start() {
  fThread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void SentenceReader::Stop() {
  if (!fThread.joinable()) return;
  fThread.request_stop();
  fThread.join();
}

void SentenceReader::Await(Answer answer, std::uint32_t address) {
  std::lock_guard<std::mutex> lock(fMutex);
  fAwaited = answer;
  fAddress = address;
  fAnswered = false;
}

SentenceReader::Wait SentenceReader::WaitForAnswer(std::uint32_t milliseconds,
                                                   AnswerValues& values) {
  const std::uint64_t deadline = TickCount() + milliseconds;
  std::unique_lock<std::mutex> lock(fMutex);
  for (;;) {
    if (fAnswered) {
      values = std::move(fValues);
      fAnswered = false;
      return Wait::Answered;
    }
    if (fFailed) return Wait::ReadFailed;
    if (fBlock.context.Aborted()) return Wait::Aborted;
    if (TickCount() >= deadline) {
      fAwaited = Answer::None;
      return Wait::TimedOut;
    }
    fChanged.wait_for(lock, std::chrono::milliseconds(10));
  }
}

void SentenceReader::Run(std::stop_token stop) {
  std::uint8_t buffer[kReadSize];
  while (!stop.stop_requested() && !fBlock.context.Aborted()) {
    const int count = ReadSerial(fBlock, buffer);
    if (count < 0) {
      std::lock_guard<std::mutex> lock(fMutex);
      fFailed = true;
      fChanged.notify_all();
      return;
    }
    if (count > 0) {
      TraceBytes({buffer, static_cast<std::size_t>(count)});
      Scan(buffer, count);
    }
  }
}

void SentenceReader::Scan(const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const char c = static_cast<char>(bytes[i]);
    switch (fState) {
      case State::AwaitLineFeed:
        if (c == '\n') fState = State::AwaitDollar;
        break;
      case State::AwaitDollar:
        if (c == '$') {
          fSentence.clear();
          fState = State::InSentence;
        } else if (c != '\n') {
          fState = State::AwaitLineFeed;
        }
        break;
      case State::InSentence:
        if (c == '\r' || c == '\n' || c == '\0') {
          EndOfSentence();
          // The line feed that ended it already counts: the next "$" starts a sentence.
          fState = c == '\n' ? State::AwaitDollar : State::AwaitLineFeed;
        } else if (fSentence.size() + 1 >= kSentenceLimit) {
          fState = State::AwaitLineFeed;  // dropped
        } else {
          fSentence += c;
        }
        break;
    }
  }
}

void SentenceReader::EndOfSentence() {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fAwaited == Answer::None) return;
  std::string_view body;
  switch (CheckSentence(fSentence, body)) {
    case SentenceCheck::Ignored: return;
    case SentenceCheck::BadChecksum: TraceText("Bad checksum"); return;
    case SentenceCheck::Taken: break;
  }
  AnswerValues values;
  if (!MatchAnswer(body, fAwaited, fAddress, values)) return;
  fValues = std::move(values);
  fAwaited = Answer::None;
  fAnswered = true;
  fChanged.notify_all();
}

}  // namespace mtk
