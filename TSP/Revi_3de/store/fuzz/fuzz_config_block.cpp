// Takes arbitrary configuration blocks through the check a running provider makes before it
// applies one. The input patches a block of a plain configuration: each four octets are an
// offset (three octets, little-endian, taken modulo the block's size) and the octet written
// there. A block the check passes has its counts within the tables and every text the provider
// reads ends within its field, so reading each of them stays inside the block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TSP/Revi_3de/store/config_block_check.h"

namespace {

using namespace revi3de;

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// The length of a text that must end within its field: the field's size when it does not.
template <std::size_t N>
std::size_t Length(const char (&field)[N]) {
  return strnlen(field, N);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* block = new ZEVO_CFG_t;
  std::memset(block, 0, sizeof *block);
  block->dwSystem = 3;
  block->dwNumStations = 2;
  std::strcpy(block->szStationID[0], "201");
  std::strcpy(block->szStationID[1], "202");
  block->dwNumNodes = 1;
  auto* bytes = reinterpret_cast<unsigned char*>(block);
  for (size_t k = 0; k + 4 <= size; k += 4) {
    const uint32_t offset = data[k] | data[k + 1] << 8 | data[k + 2] << 16;
    bytes[offset % sizeof *block] = data[k + 3];
  }

  if (!CheckConfigBlock(*block)) return 0;
  Expect(block->dwNumStations <= static_cast<DWORD>(kMaxStations), "station count");
  Expect(block->dwNumNodes <= static_cast<DWORD>(kMaxNodes), "node count");
  std::size_t total = 0;
  for (DWORD i = 0; i < block->dwNumStations; ++i) {
    Expect(Length(block->szStationID[i]) < sizeof block->szStationID[i], "station number");
    Expect(Length(block->szStationName[i]) < sizeof block->szStationName[i], "station name");
    total += std::strlen(block->szStationID[i]) + std::strlen(block->szStationName[i]);
  }
  for (DWORD n = 0; n < block->dwNumNodes; ++n) {
    const ZEVO_NODE_ID_t& node = block->node_id[n];
    Expect(Length(node.szBoxName) < sizeof node.szBoxName, "box name");
    Expect(Length(node.szCurrencyType) < sizeof node.szCurrencyType, "currency");
    total += std::strlen(node.szPBXNumber) + std::strlen(node.szCountryCode) +
             std::strlen(node.szLocalAreaCode);
  }
  for (const char* text : {block->szTrunkLow, block->szTrunkHigh, block->szMOHRCALow,
                           block->szMOHRCAHigh, block->szCSTAUser, block->szCapiDll}) {
    total += std::strlen(text);
  }
  Expect(total < sizeof *block, "texts inside the block");
  return 0;
}
