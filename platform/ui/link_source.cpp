/*
 * Serves a form's text boxes to link clients: Impl is the item source that its own dde::Server is
 * built with, and each request or poke looks its box up in the form by name at that moment.
 * LinkSource passes its calls on to that server and collects the read-only names. The form is held
 * by reference, so it must outlive the source.
 */
#include "ui/link_source.h"

#include "dde/server.h"
#include "ui/form.h"
#include "ui/qt_convert.h"
#include "ui/textbox.h"

#include <vector>

namespace pel::ui {

struct LinkSource::Impl : dde::ItemSource {
  Impl(Form& f, const std::string& application, const std::string& topic)
      : form(f), server(qt::str(application), qt::str(topic), *this) {}

  TextBox* box(const QString& item) {
    // A control of another kind fails the cast and counts as no box: a request for it gets
    // nullopt, a poke false.
    return dynamic_cast<TextBox*>(form.findControl(qt::str(item)));
  }

  std::optional<QString> requestItem(const QString& item) override {
    TextBox* b = box(item);
    if (!b) return std::nullopt;
    return b->qtext();
  }

  bool readOnlyItem(const QString& item) const override {
    for (const QString& name : readOnly) {
      if (name.compare(item, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  }

  bool pokeItem(const QString& item, const QString& data) override {
    TextBox* b = box(item);
    if (!b) return false;
    b->setQText(data);
    return true;
  }

  Form& form;
  dde::Server server;
  std::vector<QString> readOnly;
};

LinkSource::LinkSource(std::string application, std::string topic, Form& form)
    : m(std::make_unique<Impl>(form, application, topic)) {}

LinkSource::~LinkSource() = default;

Status LinkSource::start() {
  Status s = m->server.start();
  m->server.announceToChildren();
  return s;
}

bool LinkSource::waitsForName() const { return m->server.startedQueued(); }

void LinkSource::setReadOnlyItem(const std::string& box) { m->readOnly.push_back(qt::str(box)); }

std::optional<int> LinkSource::callerProcess() const { return m->server.callerProcess(); }

}  // namespace pel::ui
