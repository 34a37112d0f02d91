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
// The program loads no Qt for this: the pages of a document of plain text
// (Latin, a line that fits or one long word) in the window's face are laid
// out and written by the layer itself (plain_pages.h, plain_pdf.h) and the
// job and the printers are asked of libcups. The print dialog, and the
// pages of any other text, are Qt's (Qt Print Support and Widgets), in the
// layer's Qt part: a shared library of the install medium, loaded only then
// (qt_part.h). After the dialog the same steps print, whoever answered it:
// the Qt part hands a person's answer back, and when it is the printer's
// defaults (one copy, all pages, one-sided, the printer's own page: what
// the answer seam's answer gets) the layer prints it itself, as it prints
// the seam's; any other answer the Qt part prints. The PDF is the same
// either way. Under PELMORA_UI_LOG the job's line says which made the pages
// (dialog_answer.h).
//
// Under PELMORA_UI_SCRIPT the dialog is not shown: it takes the next answer
// of the script, the name of the printer to print on (with the printer's own
// defaults); an empty line, or none left, is Cancel; a name that is no
// printer's is passed over for the next line; "file:<host path>" is Print
// to File, to that file. Under PELMORA_UI_LOG every
// dialog, scripted or not, appends one line once it is answered:
//   {"kind":"printdialog","program":"print","title":"Print","printers":"a|b",
//    "answer":"a"}            (the answer "" after Cancel)

#include "print/printed.h"

namespace pel::print {

// Starts asking for the window's face (the font configuration is read) and
// the printers, each on a thread of its own, while the program does what
// comes before the pages (print/ahead.h), whoever answers the dialog.
void startAhead(const ui::Font& font);

Printed printDocument(const Document& document, const ConfirmPages& confirm = {});

}  // namespace pel::print
