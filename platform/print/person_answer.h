#pragma once
// Internal to the layer's Qt part: a person's answer to the print dialog, as
// the program takes it to print itself (qt_part.h): the printer, the file of
// Print to File, the copies, the pages chosen, and whether every other
// setting is the one the answer seam's answer of that printer gets, so that
// the program prints exactly what Qt would.
//
//   PersonsAnswer a(printer);        // asks the server for the printer's defaults
//   answered(context, &a.answer());

#include <string>

#include "print/qt_part.h"

class QPrinter;

namespace pel::print {

class PersonsAnswer {
 public:
  explicit PersonsAnswer(const QPrinter& chosen);
  const PelPrintQtAnswer& answer() const { return m_answer; }

 private:
  std::string m_printer;
  std::string m_file;
  PelPrintQtAnswer m_answer{};
};

}  // namespace pel::print
