#pragma once
// Internal to the layer: the print dialog's answer from the answer seam
// (print_document.h tells the answers), and the dialog's log line.
//
//   std::optional<std::string> a = scriptedAnswer({"office", "lab"});   // "office", "file:/tmp/x.pdf"
//   logDialog("print", {"office", "lab"}, "office");
//   logPages(3, PagesMadeBy::Layer);

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::print {

// The answer "file:<host path>" chooses Print to File, to that file.
inline constexpr std::string_view ToFile = "file:";

// The next answer of the script that is a printer's name or Print to File
// (a name that is no printer's is passed over, as a person would choose
// again); none for an empty line or none left: Cancel.
std::optional<std::string> scriptedAnswer(const std::vector<std::string>& printers);

// The dialog's line in the log, once answered ("" after Cancel).
void logDialog(const std::string& program, const std::vector<std::string>& printers, const std::string& answer);

// How the pages of a job were made: by the layer's own layout and PDF
// writer, by Qt's text layout and the layer's writer, or by Qt's layout and
// PDF engine.
enum class PagesMadeBy { Layer, QtLayout, QtEngine };

// The job's line in the log, once its file holds all its pages:
//   {"kind":"printpages","program":"print","pages":3,"made":"layer"}
// ("qt-layout", "qt-engine").
void logPages(int pages, PagesMadeBy made);

}  // namespace pel::print
