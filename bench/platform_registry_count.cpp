// Makes a given number of registry reads or writes on a store that is open, and nothing else,
// so that strace counts the system calls of one call (tools/bench-registry runs it with the
// number and with none and divides the difference).
//
//   bench_platform_registry_count read|write <calls> <depth of the state root>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform_registry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s read|write <calls> <depth>\n", argv[0]);
    return 2;
  }
  const bool write = std::strcmp(argv[1], "write") == 0;
  const long calls = std::atol(argv[2]);
  bench_registry::OpenStore store(std::atoi(argv[3]));
  if (!store.ok()) return 1;
  for (long i = 0; i < calls; ++i) {
    if (!(write ? store.Write(static_cast<DWORD>(i)) : store.Read())) return 1;
  }
  return 0;
}
