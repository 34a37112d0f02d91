// The entry of the layer's Qt part (qt_part.h): the application with widgets
// that the print dialog needs, made for the call, and the document printed
// with Qt (qt_print_document.h), or after a person's answer by the program
// itself when it prints that answer as Qt would.

#include <string>

#include "dialogs/application.h"
#include "print/person_answer.h"
#include "print/qt_part.h"
#include "print/qt_print_document.h"

extern "C" __attribute__((visibility("default"))) int pel_print_qt(const PelPrintQtRequest* request) {
  if (!request || request->version != PEL_PRINT_QT_VERSION || !request->done) return 1;
  std::string program = request->program ? request->program : "print";
  int argc = 1;
  char* argv[] = {program.data(), nullptr};
  pel::dialogs::Application app(argc, argv, program, program);
  pel::print::Document document;
  document.text.assign(request->text ? request->text : "", request->text ? request->textSize : 0);
  document.title = request->title ? request->title : "";
  document.font = {request->fontName ? request->fontName : "", request->fontPoints, request->fontBold != 0};
  const pel::print::ConfirmPages confirm = [request](int documentPages, int jobPages) {
    return !request->confirm || request->confirm(request->context, documentPages, jobPages) != 0;
  };
  std::optional<std::string> answer;
  if (request->answer) answer = request->answer;
  bool taken = false;
  const pel::print::TakenByProgram byProgram = [request, &taken](const QPrinter& chosen) {
    if (!request->answered) return false;
    const pel::print::PersonsAnswer given(chosen);
    taken = request->answered(request->context, &given.answer()) != 0;
    return taken;
  };
  const pel::print::Printed p = pel::print::printWithQt(document, confirm, answer, byProgram);
  // Printed by the program itself: its outcome is its own.
  if (taken) return 0;
  request->done(request->context, static_cast<int>(p.outcome), p.printer.c_str(), p.pages, p.documentPages,
                p.reason.c_str());
  return 0;
}
