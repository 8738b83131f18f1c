#pragma once
// Choosing the flights to download from an instrument's list, as every family with a flight list
// does: the command line's TRACK list, else the window's "Track List", else the latest flight.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The window's "Track List": one line per listed flight and the flight's id, in the same order;
// gives the ids picked, or nothing when the user cancelled.
using FlightLinesChooser = std::function<std::optional<std::vector<int>>(
    const std::vector<std::string>& lines, const std::vector<int>& ids)>;

// A family's installed chooser: set by the window, read by the transfer's thread.
class FlightChooserSlot {
 public:
  void Set(FlightLinesChooser chooser);
  FlightLinesChooser Get() const;

 private:
  mutable std::mutex fMutex;
  FlightLinesChooser fChooser;
};

// ids: the listed flights in list order (the first is the one taken by default); lineOf(i): the
// "Track List" line of ids[i], made only when the chooser is shown. A run from the command line
// takes the ids of its TRACK list that are listed, or the first listed without a TRACK list; an
// interactive run takes the chooser's listed ids (none when cancelled), or the first listed
// without a chooser. Ascending, without repeats.
std::vector<int> ChooseFlights(const std::vector<int>& ids,
                               const std::function<std::string(std::size_t)>& lineOf,
                               const FlightLinesChooser& chooser);
