#pragma once
// The small dialogs that set one value or a few: "Set view intervals", "Set COM port", "Set gap
// distance", a number setting, "Customize GPS button".

#include "devtool/commands/Graphs.h"
#include "devtool/core/Settings.h"

#include <optional>
#include <string>
#include <utility>

class QWidget;

// "Set view intervals": three unsigned numbers, all non-zero ("Bad input", caption "Decode
// input"; the dialog stays open). Gives true when changed.
bool AskGraphIntervals(QWidget* parent, GraphIntervals& intervals);

// "Set COM port": the machine's serial ports (by-id names first) and any device path typed, a
// COM number through its user field. Gives the port name chosen.
std::optional<std::string> ChooseComPort(QWidget* parent, const std::string& current);

// "Set gap distance": a whole number of metres ("Missing input", "Bad input") into LoopFlightGap.
void AskLoopFlightGap(QWidget* parent);

// A whole number shown and typed in units of scale (60: minutes of a setting held in seconds).
void AskNumberSetting(QWidget* parent, Setting setting, const char* caption, const char* label,
                      int scale);

// "Customize GPS button": one of the device commands and a caption of at most 24 characters
// ("Missing name", caption "Set button name"). Gives the command id and caption.
std::optional<std::pair<int, std::string>> AskCustomButton(QWidget* parent);
