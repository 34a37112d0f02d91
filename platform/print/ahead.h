#pragma once
// Internal to the layer: what printing a document asks for before it needs
// it, each on a thread of its own, while the program fetches the document:
// the window's face (window_face.h) and the printers of the print server
// (cups_printers.h), the latter under the server's deadline
// (server_watch.h), as a request made then.
//
//   Ahead::start(font);                       // at the program's start
//   ...
//   std::unique_ptr<Printers> p = Ahead::printers();  // waits; none when not started
//   const FontFile* f = Ahead::face();
//
// A program that ends meanwhile leaves them (it ends at once: app::Application::end).

#include <memory>
#include <string>

#include "print/cups_printers.h"
#include "print/font_file.h"
#include "ui/types.h"

namespace pel::print::Ahead {

void start(const ui::Font& font);
// The printers asked for at the start (the caller then owns them); none
// when start() was not called.
std::unique_ptr<Printers> printers();
// The face; null when none was found or start() was not called.
const FontFile* face();
// The family the font configuration matched.
std::string faceFamily();

}  // namespace pel::print::Ahead
