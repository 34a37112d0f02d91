// One whole client process of the command link, for timing against busctl
// (bench/link_client.sh). With "serve" it is instead the stand-in server: the
// topic Form2 of Pelhost holding text1 and text2, until it is ended.
//
//   link_client_bench serve &
//   link_client_bench            # open on text2, poke, request, end
//   link_client_bench switch     # open on text2, poke, switch to text1 (close,
//                                # open again), request, end: a command program
//   link_client_bench fill N     # pokes N characters into text1 (a large reply)
//   link_client_bench fetch      # open on text1, request, end
//
// The exit status is 0 when the exchange went through.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dde/client.h"
#include "dde/server.h"

namespace {

int serve(QCoreApplication& app) {
  pel::dde::ItemTable items;
  items.set("Text1", "the reply box");
  items.set("Text2", "?IsFirstTime");
  pel::dde::Server server("Pelhost", "Form2", items);
  if (pel::Status s = server.start(); !s) {
    std::fprintf(stderr, "link_client_bench: %s\n", s.error().detail.c_str());
    return 1;
  }
  return app.exec();
}

int fail(const pel::Error& e) {
  std::fprintf(stderr, "link_client_bench: error %d: %s\n", e.number, e.detail.c_str());
  return 1;
}

int exchange(bool switchItem) {
  pel::dde::Client link;
  if (pel::Status s = link.open("Pelhost|Form2", "text2"); !s) return fail(s.error());
  if (pel::Status s = link.poke("?"); !s) return fail(s.error());
  if (switchItem) {
    link.close();
    if (pel::Status s = link.open("Pelhost|Form2", "text1"); !s) return fail(s.error());
  }
  pel::Result<QString> reply = link.request();
  if (!reply) return fail(reply.error());
  return 0;
}

int fill(int size) {
  pel::dde::Client link;
  if (pel::Status s = link.open("Pelhost|Form2", "text1"); !s) return fail(s.error());
  if (pel::Status s = link.poke(QString(size, QChar('x'))); !s) return fail(s.error());
  return 0;
}

int fetch() {
  pel::dde::Client link;
  if (pel::Status s = link.open("Pelhost|Form2", "text1"); !s) return fail(s.error());
  pel::Result<QString> reply = link.request();
  if (!reply) return fail(reply.error());
  return reply->isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0) return serve(app);
  if (argc > 2 && std::strcmp(argv[1], "fill") == 0) return fill(std::atoi(argv[2]));
  if (argc > 1 && std::strcmp(argv[1], "fetch") == 0) return fetch();
  return exchange(argc > 1 && std::strcmp(argv[1], "switch") == 0);
}
