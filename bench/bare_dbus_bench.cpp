// Two bare QtDBus processes passing one string: `bare_dbus_bench serve N`
// offers a method returning N characters; `bare_dbus_bench fetch` calls it once
// and ends. The baseline for a large request from the editor.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <cstdio>
#include <cstring>

class Source : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.pelmora.bench.Source")
 public:
  explicit Source(int size) : m_text(size, QChar('x')) {}
 public slots:
  QString Get() { return m_text; }

 private:
  QString m_text;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (argc >= 3 && std::strcmp(argv[1], "serve") == 0) {
    static Source source(std::atoi(argv[2]));
    bus.registerObject("/source", &source, QDBusConnection::ExportAllSlots);
    bus.registerService("org.pelmora.bench.Source");
    return app.exec();
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.pelmora.bench.Source", "/source",
                                                     "org.pelmora.bench.Source", "Get");
  QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
  if (reply.type() != QDBusMessage::ReplyMessage) return 1;
  return reply.arguments().value(0).toString().size() > 0 ? 0 : 1;
}

#include "bare_dbus_bench.moc"
