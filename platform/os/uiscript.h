#pragma once
// The one seam through which tests answer the modal interactions of the
// programs (message boxes, the input box, the Save dialog, the print dialog)
// and watch them.
//
//   PELMORA_UI_SCRIPT  a file of answers, one a line (LF or CR LF). Every
//                      program of a test shares it: each modal interaction
//                      takes the first line left and removes it from the file.
//                      With no line left, the interaction goes on as it would
//                      for a person (a message box takes its default button).
//   PELMORA_UI_LOG     a file to which every modal interaction appends one
//                      JSON object on a line of its own, its fields in the
//                      order the program gives them, e.g.
//                      {"kind":"msgbox","program":"save","title":"save",
//                       "text":"...","buttons":51,"answer":6}
//
// Processes take answers and write log lines under one exclusive lock
// (flock), so no answer is taken twice or lost and no line is torn. The lock
// is the file "<PELMORA_UI_SCRIPT>.lock" when a script is set, else
// "<PELMORA_UI_LOG>.lock"; it is created when missing and never removed.
// Without the variables (unset or empty) nothing here touches a file.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pel::uiscript {

// Whether PELMORA_UI_SCRIPT is set: modal interactions take their answers
// from the script instead of waiting for a person.
bool scripted();

// Takes the first line left in the script, without its line end; nullopt
// when there is no script, the file is missing or empty, or no line is left.
// An empty line is an answer too: the empty string.
std::optional<std::string> takeAnswer();

// A field of a log line: text (UTF-8) or a whole number.
using LogValue = std::variant<std::string, std::int64_t>;
using LogFields = std::vector<std::pair<std::string, LogValue>>;

// Whether PELMORA_UI_LOG is set.
bool logging();

// Appends one JSON line with these fields to the log; nothing without a log.
void log(const LogFields& fields);

// The JSON object of these fields, on one line without its line end.
std::string jsonLine(const LogFields& fields);

}  // namespace pel::uiscript
