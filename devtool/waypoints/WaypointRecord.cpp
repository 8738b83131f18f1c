/*
 * Checks and mends waypoint identifiers, cleans comments, and holds the question that interactive
 * reads ask about invalid identifiers. CheckWaypointId is strict without modify and mending with
 * it. WaypointIdRule::Check runs it strictly first, asks only when a mended form exists, and keeps
 * "Yes to All" for the life of the rule object.
 */
#include "devtool/waypoints/WaypointRecord.h"

#include "devtool/core/DriverUi.h"

#include <atomic>

namespace {

// The pointer is loaded and exchanged atomically. Nothing here deletes the object it points to.
std::atomic<IWaypointIdQuestion*> gQuestion{nullptr};

bool IsIdCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool CheckWaypointId(std::string_view text, bool modify, std::string& id) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (text.empty()) return false;
  std::size_t length = 0;
  while (length < text.size() && IsIdCharacter(text[length]))
    ++length;
  // "AB1 X" fails here: the identifier ends after three characters, and the "X" that follows is
  // not a blank.
  bool valid = length >= 1 && length <= kWaypointIdMax;
  if (valid)
    for (std::size_t i = length; i < text.size(); ++i)
      if (text[i] != ' ') valid = false;
  if (valid) {
    id.assign(text.substr(0, length));
    return true;
  }
  if (!modify) return false;
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  std::string modified;
  // " ab.c " is trimmed to "ab.c" and becomes "AB-C". Inner blanks also turn into "-", and the
  // result is never empty because blank-only text already returned false.
  for (std::size_t i = 0; i < text.size() && i < kWaypointIdMax; ++i) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z')
      modified += static_cast<char>(c - 'a' + 'A');
    else
      modified += IsIdCharacter(c) ? c : '-';
  }
  id = std::move(modified);
  return true;
}

std::string CleanWaypointComment(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  // The cut happens before the cleaning and the trailing-blank removal, so the result may be
  // shorter than 40 characters.
  text = text.substr(0, kWaypointCommentMax);
  std::string comment;
  comment.reserve(text.size());
  for (char c : text)
    comment += IsAsciiLetterOrDigit(c) || c == ' ' ? c : '-';
  while (!comment.empty() && comment.back() == ' ')
    comment.pop_back();
  return comment;
}

ModifyIdAnswer DriverUiWaypointIdQuestion::AskModifyId(std::string_view identifier) {
  const std::string text = std::string(kModifyIdText) + "\n" + std::string(identifier);
  switch (ShowYesAllNoCancelBox(kModifyIdCaption, text)) {
    case platform::mbYes:
      return ModifyIdAnswer::Yes;
    case platform::mbYesToAll:
      return ModifyIdAnswer::YesToAll;
    case platform::mbNo:
      return ModifyIdAnswer::No;
    // Any other box result, including closing the box, counts as Cancel.
    default:
      return ModifyIdAnswer::Cancel;
  }
}

IWaypointIdQuestion* InstalledWaypointIdQuestion() {
  return gQuestion.load();
}

IWaypointIdQuestion* SetWaypointIdQuestion(IWaypointIdQuestion* question) {
  // Gives the previously installed question so the caller can put it back.
  return gQuestion.exchange(question);
}

WaypointIdRule::Result WaypointIdRule::Check(std::string_view text, std::string& id) {
  if (CheckWaypointId(text, false, id)) return Result::Valid;
  std::string modified;
  // An empty identifier cannot be mended: no question for it.
  if (!fQuestion || !CheckWaypointId(text, true, modified)) return Result::Fail;
  // Once "Yes to All" has been answered, later invalid identifiers are mended without asking.
  if (!fModifyAll) {
    switch (fQuestion->AskModifyId(text)) {
      case ModifyIdAnswer::Yes:
        break;
      case ModifyIdAnswer::YesToAll:
        fModifyAll = true;
        break;
      case ModifyIdAnswer::No:
        return Result::Skip;
      case ModifyIdAnswer::Cancel:
        return Result::Fail;
    }
  }
  id = std::move(modified);
  return Result::Valid;
}
