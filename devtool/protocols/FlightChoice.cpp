#include "devtool/protocols/FlightChoice.h"

#include "devtool/core/BatchCommand.h"

#include <algorithm>

void FlightChooserSlot::Set(FlightLinesChooser chooser) {
  std::lock_guard<std::mutex> lock(fMutex);
  fChooser = std::move(chooser);
}

FlightLinesChooser FlightChooserSlot::Get() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fChooser;
}

std::vector<int> ChooseFlights(const std::vector<int>& ids,
                               const std::function<std::string(std::size_t)>& lineOf,
                               const FlightLinesChooser& chooser) {
  const auto listed = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::vector<int> chosen;
  if (const BatchCommand* command = CurrentBatchCommand()) {
    for (int id : command->tracks)
      if (id >= 0 && listed(id)) chosen.push_back(id);
    if (command->tracks[0] < 0 && !ids.empty()) chosen.push_back(ids.front());
  } else if (chooser) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < ids.size(); ++i) lines.push_back(lineOf(i));
    if (const std::optional<std::vector<int>> picked = chooser(lines, ids))
      for (int id : *picked)
        if (listed(id)) chosen.push_back(id);
  } else if (!ids.empty()) {
    chosen.push_back(ids.front());
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}
