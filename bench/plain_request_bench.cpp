// One request of an item of "Pelhost|Form2" by the link's own client without
// Qt (dde::PlainClient, on the bus's socket), in a process of its own, the
// text kept in its message: the least any client of the link that is a
// program of its own pays for a text, which bench/save.sh times beside save.
// Given a count, the request is made that many times on the one
// conversation: beside one request, what one more round trip costs.
//
//   plain_request_bench ITEM [COUNT]   # exit status 0 when the item answered

#include <cstdio>
#include <cstdlib>

#include "dde/plain_client.h"

int main(int argc, char** argv) {
  const int count = argc == 3 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || argc > 3 || count < 1) {
    std::fprintf(stderr, "usage: plain_request_bench ITEM [COUNT]\n");
    return 2;
  }
  pel::dde::PlainClient link;
  if (pel::Status s = link.open("Pelhost|Form2", argv[1]); !s) {
    std::fprintf(stderr, "plain_request_bench: %s\n", s.error().detail.c_str());
    return 1;
  }
  bool empty = false;
  for (int i = 0; i < count; ++i) {
    pel::Result<pel::dde::HeldText> text = link.requestHeld();
    if (!text) {
      std::fprintf(stderr, "plain_request_bench: %s\n", text.error().detail.c_str());
      return 1;
    }
    empty = text->empty();
  }
  return empty ? 1 : 0;
}
