// A stand-in for the editor that answers at once, for bench/save.sh: the topic
// Form2 of Pelhost whose command box runs the two commands save sends
// ("?GetActiveFormContents" puts the document into the reply box,
// "?GetFileName" the path), with a receipt box. Timing save against it beside
// the real editor tells save's own cost from the editor's.
//
//   save_standin_bench DOCUMENT-FILE DOS-PATH &

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "dde/server.h"

namespace {

class Items : public pel::dde::ItemSource {
 public:
  Items(QString document, QString caption) : m_document(std::move(document)), m_caption(std::move(caption)) {}

  std::optional<QString> requestItem(const QString& item) override {
    if (item.compare("text1", Qt::CaseInsensitive) == 0) return m_reply;
    if (item.compare("text2", Qt::CaseInsensitive) == 0) return m_command;
    if (item.compare("text3", Qt::CaseInsensitive) == 0) return QString();
    if (item.compare("text4", Qt::CaseInsensitive) == 0) return QString();  // nothing cut
    // The editor has the identity notice too; this one noted nothing.
    if (item.compare("text7", Qt::CaseInsensitive) == 0) return QString();
    return std::nullopt;
  }
  bool pokeItem(const QString& item, const QString& data) override {
    if (item.compare("text3", Qt::CaseInsensitive) == 0) return true;
    if (item.compare("text2", Qt::CaseInsensitive) != 0) return false;
    if (data == m_command) return true;
    m_command = data;
    if (data == "?GetActiveFormContents") m_reply = m_document;
    if (data == "?GetFileName") m_reply = m_caption;
    return true;
  }

 private:
  QString m_document;
  QString m_caption;
  QString m_command;
  QString m_reply;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_standin_bench DOCUMENT-FILE DOS-PATH\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "save_standin_bench: cannot read %s\n", argv[1]);
    return 1;
  }
  Items items(QString::fromUtf8(file.readAll()), QString::fromLocal8Bit(argv[2]));
  pel::dde::Server server("Pelhost", "Form2", items);
  if (pel::Status s = server.start(); !s) {
    std::fprintf(stderr, "save_standin_bench: %s\n", s.error().detail.c_str());
    return 1;
  }
  return app.exec();
}
