#pragma once
// Internal to the layer's Qt part (qt_part.h): a document printed with Qt
// Print Support, as print_document.h describes it: the print dialog (or its
// answer from the answer seam), the pages laid out by Qt's text layout and
// drawn by the layer's PDF writer where it can (text_pdf.h) or by Qt's PDF
// engine, the job handed to CUPS.
//
// `answer`, when given, is the dialog's answer the answer seam has already
// given (a printer's name, or "file:<host path>"): the dialog is then not
// asked again. Otherwise, once a person has answered the dialog, the
// printer chosen is handed to `taken` (when given): true when the program
// has printed it itself, and nothing more is done here (the result is then
// not the caller's to use).

#include <functional>
#include <optional>
#include <string>

#include "print/printed.h"

class QPrinter;

namespace pel::print {

using TakenByProgram = std::function<bool(const QPrinter& chosen)>;

Printed printWithQt(const Document& document, const ConfirmPages& confirm, const std::optional<std::string>& answer,
                    const TakenByProgram& taken = {});

}  // namespace pel::print
