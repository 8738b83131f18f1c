#include "album/devicelink/Process.h"

#include <QFile>
#include <gtest/gtest.h>

#include <thread>

namespace {
// The state letter of a process in /proc ("T" when stopped).
char ProcState(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return '?';
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && close + 2 < text.size() ? text[close + 2] : '?';
}
}  // namespace

TEST(Process, OptionsKeepTheirRules) {
  TProcess p;
  p.SetOptions(poRunSuspended | poWaitOnExit);
  EXPECT_EQ(p.Options(), TProcessOptions(poRunSuspended));
  p.SetOptions(poNewConsole | poNoConsole | poUsePipes);
  EXPECT_EQ(p.Options(), TProcessOptions(poNewConsole | poUsePipes));
}

TEST(Process, RunsWithArgumentsAsTheyAreAndReportsTheExitStatus) {
  TProcess p;
  p.ApplicationName = "sh";
  p.Arguments = {"-c", "printf '%s|' \"$@\"; echo err >&2; exit 3", "sh", "-a file", "q\"uote", ""};
  p.SetOptions(poUsePipes | poWaitOnExit);
  p.Execute();
  EXPECT_FALSE(p.Running());
  EXPECT_EQ(p.ExitStatus(), 3);
  EXPECT_EQ(p.OutPut()->ReadAvailable(), QByteArray("-a file|q\"uote||"));
  ASSERT_NE(p.StdErr(), nullptr);
  EXPECT_EQ(p.StdErr()->ReadAvailable(), QByteArray("err\n"));
  EXPECT_FALSE(p.Terminate(9));  // already ended: nothing changes
  EXPECT_EQ(p.ExitStatus(), 3);
  EXPECT_EQ(p.CommandLine(), QString("sh -c \"printf '%s|' \\\"$@\\\"; echo err >&2; exit 3\" sh \"-a file\" \"q\\\"uote\" \"\""));
}

TEST(Process, PipesBothWaysAndMergedErrorOutput) {
  TProcess p;
  p.ApplicationName = "sh";
  p.Arguments = {"-c", "cat; echo done >&2"};
  p.SetOptions(poUsePipes | poStderrToOutPut);
  p.Execute();
  EXPECT_EQ(p.StdErr(), nullptr);
  p.Input()->Write("hello\n", 6);
  p.Input()->Close();
  EXPECT_EQ(p.WaitOnExit(), 0);
  EXPECT_EQ(p.OutPut()->ReadAvailable(), QByteArray("hello\ndone\n"));
  EXPECT_THROW(p.Input()->Read(nullptr, 1), ENoReadPipe);
  EXPECT_THROW(p.OutPut()->Write("x", 1), ENoWritePipe);
}

TEST(Process, OutputPipeSeeksOnlyForward) {
  TProcess p;
  p.ApplicationName = "sh";
  p.Arguments = {"-c", "i=0; while [ $i -lt 300 ]; do printf x; i=$((i+1)); done; printf END"};
  p.SetOptions(poUsePipes);
  p.Execute();
  TInputPipeStream& out = *p.OutPut();
  EXPECT_EQ(out.Seek(250, TInputPipeStream::FromCurrent), 250);
  EXPECT_EQ(out.Seek(0, TInputPipeStream::FromCurrent), 250);
  EXPECT_THROW(out.Seek(100, TInputPipeStream::FromBeginning), EPipeSeek);
  EXPECT_THROW(out.Seek(-1, TInputPipeStream::FromCurrent), EPipeSeek);
  EXPECT_EQ(out.Seek(300, TInputPipeStream::FromBeginning), 300);
  p.WaitOnExit();
  EXPECT_EQ(out.ReadAvailable(), QByteArray("END"));
}

TEST(Process, AMissingProgramGivesTheSystemError) {
  TProcess p;
  p.ApplicationName = "/nonexistent/agent";
  p.Arguments = {"x"};
  try {
    p.Execute();
    FAIL() << "started";
  } catch (const EProcessError& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_STREQ(e.what(), "Failed to execute /nonexistent/agent x : 2");
  }
}

TEST(Process, SuspendedStartResumeAndTerminate) {
  TProcess p;
  p.ApplicationName = "sh";
  p.Arguments = {"-c", "exit 5"};
  p.SetOptions(poRunSuspended | poWaitOnExit);
  p.Execute();  // returns at once, the child stopped before running the program
  ASSERT_TRUE(p.Running());
  EXPECT_EQ(ProcState(p.ProcessID()), 'T');
  p.Resume();
  EXPECT_EQ(p.WaitOnExit(), 5);

  TProcess sleeper;
  sleeper.ApplicationName = "sleep";
  sleeper.Arguments = {"30"};
  sleeper.Execute();
  EXPECT_TRUE(sleeper.Running());
  EXPECT_TRUE(sleeper.Terminate(7));
  EXPECT_FALSE(sleeper.Running());
  EXPECT_EQ(sleeper.ExitStatus(), 7);
}
