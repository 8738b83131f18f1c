#pragma once
// The command line's actions once the main window's state exists: the start of the one action
// (RunBatchAction), its end on the main thread (FinishBatchAction) with the output file rule and
// the notifications, the actions done before any window (ConvertBeforeWindow), the "$date" and
// "$time" expansion, and the exit status.

#include "devtool/commands/DriverSession.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/GpsTime.h"

#include <functional>
#include <string>

class ISplitLogChooser;
class ITransferContext;
class QObject;

// Expands every "$date" into YYYYMMDD and every "$time" into hhmmss of first (the stored time,
// no time zone applied).
std::string SubstituteDateTime(const std::string& name, GpsTime first);

// Whether the action runs before any window exists (a file conversion).
bool RunsBeforeWindow(BatchAction action);
// Runs such an action; gives the program's exit status.
int ConvertBeforeWindow(const BatchCommand& command);

// Starts the running command's action (CurrentBatchCommand()). A device transfer hands its end
// to receiver's thread, where FinishBatchAction runs and finished(endProgram) is called. Gives
// -1 when the program is to end at once (a refused start with EXIT, or an action done), else 0.
int RunBatchAction(DriverSession& session, ITransferContext* lines, QObject* receiver,
                   ISplitLogChooser& chooser, std::function<void(bool endProgram)> finished);

// The end of a device action on the main thread: the result stored, the output file written by
// the output file rule, "Transfer completed" or "Transfer completed (error)" sent. A transfer
// that wrote no file counts as failed (exit status 1). Gives 1 when the program is to end (EXIT),
// else 0, and the command is gone: the program goes on interactively.
int FinishBatchAction(DriverSession& session, TransferResult& result, ITransferContext* lines,
                      ISplitLogChooser& chooser);

// The exit status of a refused command line.
constexpr int kCommandLineErrorStatus = 2;
