#pragma once
// Internal to the layer: its Qt part, the print dialog and the pages of any
// text the layer does not lay out itself (qt_print_document.h), in a shared
// library of the install medium that print loads only when it needs it:
// "pel_print_qt.so" beside the program (the medium itself: the build's
// build/medium, the installed /usr/libexec/pelmora), else in the install
// directory that start.ini beside the program names (a copy in the
// Start-menu folder), as the helper pelmodal is found (app/helper.h). It is
// loaded by that one path, never through the environment or the working
// folder.
//
//   Printed p = printWithQtPart(document, confirm, answer);
//
// Between the program and the library: one C function, pel_print_qt, and
// the request below (of this version); the library calls `done` once with
// how it ended, and `confirm` before a big job. After a person has answered
// the dialog it first hands the answer to the program (`answered`): when
// the program prints it itself, as it prints an answer of the answer seam,
// the library returns without printing and without calling `done`; so the
// same steps print after the dialog, whoever answered it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "print/printed.h"

extern "C" {

#define PEL_PRINT_QT_VERSION 2
#define PEL_PRINT_QT_ENTRY "pel_print_qt"

// A person's answer to the dialog, as the Qt part's printer holds it.
struct PelPrintQtAnswer {
  const char* printer;  // the printer chosen, as the dialog lists it
  const char* file;     // Print to File: the file chosen; else null
  int copies;
  int fromPage;  // the pages chosen; both 0 for all of them
  int toPage;
  // 1 when every other setting is the one the answer seam's answer of that
  // printer gets (the printer's own defaults, as Qt reads them): the page's
  // size, orientation, margins and layout mode (in points and in the PDF
  // writer's pixels), one-sided, resolution, collation, page order, output
  // to the printer; 0 otherwise, or when the printer's defaults could not
  // be read to compare. (The colour mode is passed to no job.)
  int asDefaults;
  // The page in points: its size, and the margins of its printable area.
  double pageWidth;
  double pageHeight;
  double left;
  double top;
  double right;
  double bottom;
  // The printable area in the pixels of Qt's PDF writer (1200 dpi).
  int paintWidthPixels;
  int paintHeightPixels;
};

struct PelPrintQtRequest {
  int version;
  const char* program;  // the program's name, for the application and the log
  const char* text;
  std::size_t textSize;
  const char* title;
  const char* fontName;
  double fontPoints;
  int fontBold;
  const char* answer;  // the dialog's answer the seam has given, or null
  int (*confirm)(void* context, int documentPages, int jobPages);
  void (*done)(void* context, int outcome, const char* printer, int pages, int documentPages, const char* reason);
  // After a person's answer: nonzero when the program has printed it (its
  // outcome is the program's), 0 to have the library print it.
  int (*answered)(void* context, const PelPrintQtAnswer* answer);
  void* context;
};

// 0 once `done` was called; else the request was not understood.
typedef int (*PelPrintQtEntry)(const PelPrintQtRequest* request);
}

namespace pel::print {

// The library's file name.
inline constexpr const char* QtPartFile = "pel_print_qt.so";

// What the program prints itself after a person's answer to the dialog:
// none to have the Qt part print it.
using PrintAnswered = std::function<std::optional<Printed>(const PelPrintQtAnswer& answer)>;

// The document printed by the Qt part, or after its dialog by `answered`;
// Failed, naming the library, when it cannot be loaded.
Printed printWithQtPart(const Document& document, const ConfirmPages& confirm,
                        const std::optional<std::string>& answer, const PrintAnswered& answered = {});

}  // namespace pel::print
