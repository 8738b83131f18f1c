#pragma once
// The one table of the device tool's translations: every text a user sees (menus, buttons,
// labels, box captions and texts) is looked up here by its English text. Without a table, or
// for a text it lacks, the English text is shown.

#include <map>
#include <string>
#include <string_view>

// The text in the user's language.
std::string Tr(std::string_view english);

// Replaces the table (English text -> translation).
void SetTranslations(std::map<std::string, std::string, std::less<>> table);

// Reads a language file: one "English<TAB>translation" pair a line, "#" starts a comment line,
// lines without a tab are skipped. Gives the number of pairs, or -1 when the file cannot be read
// (the table stays as it was).
int LoadTranslationFile(const std::string& path);
