#pragma once
// What is printed and how it ended (print_document.h tells the steps).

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

}  // namespace pel::print
