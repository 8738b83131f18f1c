/*
 * Runs one command-line invocation end to end. It installs the Qt driver UI and parses args
 * against the serial ports found. It then either runs a conversion before any window exists, or
 * creates the main window and hands the batch action to RunBatchAction. The driver UI and the
 * current batch command are global state, both cleared before the final return, which comes after
 * the window is destroyed and WaitForAccessEnd returns.
 */
#include "devtool/ui/CommandLineRun.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/commands/BatchRun.h"
#include "devtool/commands/CommandLine.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/ui/InteractiveRun.h"
#include "devtool/ui/NavdropWindow.h"
#include "devtool/ui/QtDriverUi.h"
#include "platform/SerialPorts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// A hidden run needs no screen: without one it draws off-screen.
void UseOffscreenWhenHidden(const std::vector<std::string>& args) {
  bool hidden = false;
  // Matches "/win=0" in any letter case; any one such argument suffices.
  for (const std::string& arg : args) hidden = hidden || ::strcasecmp(arg.c_str(), "/win=0") == 0;
  // Acts only when no display or platform is chosen yet. It must run before QApplication is
  // constructed, since that picks the platform.
  if (hidden && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int RunCommandLine(int& argc, char** argv, const std::vector<std::string>& args) {
  UseOffscreenWhenHidden(args);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Navdrop"));
  QtDriverUi ui;
  SetDriverUi(&ui);
  StartDriver();

  CommandLineResult parsed = ParseCommandLine(args, platform::ListSerialPorts());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "Navdrop: %s\n", parsed.error.c_str());
    // The message always goes to stderr; the box is skipped for a hidden run, so nothing waits on
    // a click.
    if (!parsed.command || parsed.command->windowState != WindowState::Hidden)
      ShowErrorBox(kCommandLineCaption, parsed.error);
    SetDriverUi(nullptr);
    return kCommandLineErrorStatus;
  }
  // action and state are read before the command is moved into the global slot.
  const BatchAction action = parsed.command->action;
  const WindowState state = parsed.command->windowState;
  SetBatchCommand(std::move(parsed.command));
  // A before-window action runs and returns here, clearing both globals, without building the
  // window.
  if (RunsBeforeWindow(action)) {
    const int status = ConvertBeforeWindow(*CurrentBatchCommand());
    SetBatchCommand(nullptr);
    SetDriverUi(nullptr);
    return status;
  }

  {
    // The window lives in this block, so it is destroyed before WaitForAccessEnd runs and the
    // globals are cleared.
    NavdropWindow window;
    ui.SetParent(&window);
    if (state == WindowState::Minimised) window.showMinimized();
    else if (state == WindowState::Normal) window.show();
    // Switches to a normal session: it refills the window and shows it even if the run started
    // hidden.
    const auto goOnInteractively = [&window] {
      window.Refill();
      if (!window.isVisible()) window.show();
    };
    const int started = RunBatchAction(window.Session(), window.Lines(), &window,
                                       window.SplitChooser(), [&](bool endProgram) {
                                         if (endProgram) QApplication::quit();
                                         else goOnInteractively();
                                       });
    // A nonzero start skips the event loop. When no batch command is current any more, the window
    // is made interactive before the loop starts.
    if (started == 0) {
      if (!CurrentBatchCommand()) goOnInteractively();
      QApplication::exec();
    }
    // Detaches the UI from the window before the window goes out of scope.
    ui.SetParent(nullptr);
  }
  WaitForAccessEnd();
  SetBatchCommand(nullptr);
  SetDriverUi(nullptr);
  // Exits with 1 when the last transfer failed and 0 otherwise; the refusal status was already
  // returned above.
  return LastTransferFailed() ? 1 : 0;
}
