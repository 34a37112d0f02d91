#pragma once
// Internal to the layer's Qt part: the desktop's print dialog on the default
// printer, shown, or answered by the answer seam (print_document.h tells
// how) or by the `answer` the seam has already given, and its log line. The
// printer that holds what the user chose, its document named `docName`;
// none after Cancel, or when the print server stopped answering
// (server_watch.h).

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

class QPrinter;

namespace pel::print {

std::unique_ptr<QPrinter> askToPrint(const QStringList& printers, const QString& docName,
                                     const std::optional<std::string>& answer);

}  // namespace pel::print
