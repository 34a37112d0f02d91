#pragma once
// Internal to the layer: the desktop's print dialog on a printer, shown, or
// answered by the answer seam (print_document.h tells how), and its log line.
// Whether the user chose to print; the printer then holds what was chosen.

#include <QStringList>

class QPrinter;

namespace pel::print {

bool askToPrint(QPrinter& printer, const QStringList& printers);

}  // namespace pel::print
