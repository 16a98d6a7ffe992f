#pragma once
// The records of the service's configuration: one PBX node (or the service's own row) and one
// allowed single-line client; the node map and its archive file.
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/mfc/afx_collections.h"
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class CArchive;

struct CNodeInfo {
  // Every new record takes the next temporary key of the process (-1, -2, ...) as its cntRodo
  // until it is stored.
  CNodeInfo();
  CNodeInfo(const CNodeInfo&) = default;
  CNodeInfo& operator=(const CNodeInfo&) = default;

  // All fields but bTraceFile; names compare case-sensitively.
  bool operator==(const CNodeInfo& other) const;

  int32_t iVNode = 0;
  CString sBoxName;
  DWORD dwIPAddress = 0;
  int32_t iIPPort = 7001;
  int32_t iRodoListenerPort = 8001;
  int32_t cntRodo;
  int32_t cntBox = -1;
  BOOL bChanged = 0;
  BOOL bTraceFile = 0;
};

struct CFwIPInfo {
  DWORD dwIPAddress = 0;
  CString sExtensionId;
  CString sTxt;
  BOOL bChanged = 0;
  BOOL bNew = 0;
  int32_t cntTSP1Line = 0;
};

using CNodeMap = CMap<LONG, LONG, CNodeInfo, CNodeInfo&>;

// The node archive: the count of entries, then per entry the 32-bit key and the record
// (iVNode, name, address, port, listen port, cntRodo, cntBox, bChanged, bTraceFile), all
// little-endian, in the map's iteration order.
void WriteNodeArchive(CArchive& ar, const CNodeMap& nodes);

// Reads a whole archive held in memory. Every count and length is checked against the bytes
// that are there before anything is taken: a file that ends early, has bytes after its last
// entry or counts more entries than it can hold raises CArchiveException, and nothing is
// returned.
std::vector<std::pair<LONG, CNodeInfo>> ParseNodeArchive(const BYTE* data, size_t size);

// The largest node archive that is read: far beyond any installation's node count.
inline constexpr size_t kMaxNodeArchiveSize = 16u << 20;
