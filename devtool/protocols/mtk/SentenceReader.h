#pragma once
// The MTK logger's answers are collected by a thread of their own: it reads the port, cuts the
// stream into "$...\r\n" sentences, checks them and hands the one awaited to the worker, which
// sends the commands and waits.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/mtk/MtkSentences.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mtk {

class SentenceReader {
 public:
  explicit SentenceReader(GpsAccessBlock& block);
  ~SentenceReader();  // stops the thread and waits for it
  SentenceReader(const SentenceReader&) = delete;
  SentenceReader& operator=(const SentenceReader&) = delete;

  void Start();
  void Stop();

  enum class Wait { Answered, ReadFailed, Aborted, TimedOut };
  // Names the answer to wait for; call before the command goes out. A chunk's answer must carry
  // address.
  void Await(Answer answer, std::uint32_t address = 0);
  // Waits at most milliseconds (TickCount time) for the awaited answer; with Answered the
  // values are the answer's. A failed read of the thread and a stop request end the wait early.
  Wait WaitForAnswer(std::uint32_t milliseconds, AnswerValues& values);

 private:
  void Run(std::stop_token stop);
  void Scan(const std::uint8_t* bytes, int count);
  void EndOfSentence();

  GpsAccessBlock& fBlock;
  std::mutex fMutex;
  std::condition_variable fChanged;
  Answer fAwaited = Answer::None;
  std::uint32_t fAddress = 0;
  bool fAnswered = false;
  AnswerValues fValues;
  bool fFailed = false;  // a read failed; the thread has ended
  // The scanner, touched by the thread only.
  enum class State { AwaitLineFeed, AwaitDollar, InSentence } fState = State::AwaitLineFeed;
  std::string fSentence;
  std::jthread fThread;
};

}  // namespace mtk
