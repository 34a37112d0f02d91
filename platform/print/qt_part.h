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
// how it ended, and `confirm` before a big job.

#include <cstddef>
#include <optional>
#include <string>

#include "print/printed.h"

extern "C" {

#define PEL_PRINT_QT_VERSION 1
#define PEL_PRINT_QT_ENTRY "pel_print_qt"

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
  void* context;
};

// 0 once `done` was called; else the request was not understood.
typedef int (*PelPrintQtEntry)(const PelPrintQtRequest* request);
}

namespace pel::print {

// The library's file name.
inline constexpr const char* QtPartFile = "pel_print_qt.so";

// The document printed by the Qt part; Failed, naming the library, when it
// cannot be loaded.
Printed printWithQtPart(const Document& document, const ConfirmPages& confirm,
                        const std::optional<std::string>& answer);

}  // namespace pel::print
