#pragma once
// Printing a document as its window shows it.
//
//   print::Printed p = print::printDocument({text, caption, {"Courier New", 9.75, false}});
//
// The order of what happens:
//   1. The printers the desktop knows (CUPS: its default server, or the one
//      CUPS_SERVER names). None at all: NoPrinter, nothing shown.
//   2. The desktop's print dialog (Qt Print Support), on the default printer.
//      Cancel: Cancelled, nothing printed.
//   3. The pages: the text in the window's font (its substitute face), each
//      line as the window breaks it (CR LF, a lone CR or LF), long lines
//      wrapped at the page's width at a blank where there is one, tabs every
//      80 pixels of the window (60 points); the caption in the header of
//      every page and "Page N of M" in its footer. A page range chosen in the
//      dialog prints those pages only. The pages are counted first, and
//      `confirm` (when given) is asked with the document's pages and the
//      job's; false: Declined, nothing printed.
//   4. The pages are written as a PDF, page by page, to a private file in
//      the temporary folder (TMPDIR), every write checked: a job that cannot
//      be made whole is never sent (NoRoom, naming the folder, for a full
//      disk; Failed otherwise).
//   5. The job goes to the chosen printer with the copies, collation and
//      sides chosen, titled with the caption. A server that refuses it (no
//      such printer, a queue not accepting jobs, no server): Failed, with
//      the server's reason. Printed once the server has taken the job; what
//      becomes of it then is the print queue's (the desktop shows it).
//      "Print to File" in the dialog writes the PDF to the file chosen
//      instead, whole or not at all (the same rule; the folder is the file's).
//
// A print server that takes a request and does not answer it within 10
// seconds, at any of these steps, is given up on (server_watch.h):
// ServerMute, naming the server; nothing is printed.
//
// Under PELMORA_UI_SCRIPT the dialog is not shown: it takes the next answer
// of the script, the name of the printer to print on (with the printer's own
// defaults); an empty line, or none left, is Cancel; a name that is no
// printer's is passed over for the next line; "file:<host path>" is Print
// to File, to that file. Under PELMORA_UI_LOG every
// dialog, scripted or not, appends one line once it is answered:
//   {"kind":"printdialog","program":"print","title":"Print","printers":"a|b",
//    "answer":"a"}            (the answer "" after Cancel)

#include <functional>
#include <string>

#include "ui/types.h"

namespace pel::print {

struct Document {
  std::string text;
  std::string title;
  ui::Font font;
};

enum class Outcome { Printed, Cancelled, NoPrinter, Declined, NoRoom, ServerMute, Failed };

struct Printed {
  Outcome outcome = Outcome::Failed;
  // The printer chosen (or the file, for Print to File).
  std::string printer;
  // The pages sent.
  int pages = 0;
  // The pages the document fills.
  int documentPages = 0;
  // Why it failed, in the words of CUPS or of the file system; for NoRoom,
  // the folder that has no room; for ServerMute, the server.
  std::string reason;
};

// Asked with the pages the document fills and those the job would print,
// before anything is written: whether to go on.
using ConfirmPages = std::function<bool(int documentPages, int jobPages)>;

Printed printDocument(const Document& document, const ConfirmPages& confirm = {});

}  // namespace pel::print
