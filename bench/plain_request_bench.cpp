// One request of an item of "Pelhost|Form2" by the link's own client without
// Qt (dde::PlainClient, libdbus), in a process of its own, the text kept in
// its message: the least any client of the link that is a program of its
// own pays for a text, which bench/save.sh times beside save.
//
//   plain_request_bench ITEM       # exit status 0 when the item answered

#include <cstdio>

#include "dde/plain_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_request_bench ITEM\n");
    return 2;
  }
  pel::dde::PlainClient link;
  if (pel::Status s = link.open("Pelhost|Form2", argv[1]); !s) {
    std::fprintf(stderr, "plain_request_bench: %s\n", s.error().detail.c_str());
    return 1;
  }
  pel::Result<pel::dde::HeldText> text = link.requestHeld();
  if (!text) {
    std::fprintf(stderr, "plain_request_bench: %s\n", text.error().detail.c_str());
    return 1;
  }
  return text->empty() ? 1 : 0;
}
