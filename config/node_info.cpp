#include "config/node_info.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/mfc/afx_exceptions.h"
#include "platform/mfc/afx_file.h"

namespace {

std::atomic<int32_t> g_nextTemporaryKey{-1};

// The smallest entry: key, iVNode, a one-byte name length and seven 32-bit fields.
constexpr size_t kMinEntrySize = 4 + 4 + 1 + 7 * 4;

[[noreturn]] void Refuse(int cause, const std::string& text) {
  throw CArchiveException(cause, "The node file is not valid: " + text + ".");
}

// Reads little-endian values and texts from a buffer, never past its end.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

  size_t Left() const { return m_size - m_pos; }

  uint64_t Uint(size_t bytes) {
    Need(bytes);
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += bytes;
    return v;
  }
  int32_t Int32() { return static_cast<int32_t>(static_cast<uint32_t>(Uint(4))); }

  uint64_t Count() {
    uint64_t n = Uint(2);
    if (n == 0xFFFF) {
      n = Uint(4);
      if (n == 0xFFFFFFFFu) n = Uint(8);
    }
    return n;
  }

  CString Text() {
    uint64_t n = Uint(1);
    if (n == 0xFF) {
      n = Uint(2);
      if (n == 0xFFFE) Refuse(CArchiveException::badSchema, "a name is stored as wide text");
      if (n == 0xFFFF) n = Uint(4);
    }
    Need(n);
    CString s(reinterpret_cast<const char*>(m_data + m_pos), static_cast<size_t>(n));
    m_pos += static_cast<size_t>(n);
    return s;
  }

 private:
  void Need(uint64_t bytes) const {
    if (bytes > Left()) Refuse(CArchiveException::endOfFile, "it ends early");
  }

  const BYTE* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

}  // namespace

CNodeInfo::CNodeInfo() : cntRodo(g_nextTemporaryKey.fetch_sub(1)) {}

bool CNodeInfo::operator==(const CNodeInfo& o) const {
  return iVNode == o.iVNode && sBoxName == o.sBoxName && dwIPAddress == o.dwIPAddress &&
         iIPPort == o.iIPPort && iRodoListenerPort == o.iRodoListenerPort && cntRodo == o.cntRodo &&
         cntBox == o.cntBox && bChanged == o.bChanged;
}

void WriteNodeArchive(CArchive& ar, const CNodeMap& nodes) {
  ar.WriteCount(static_cast<ULONGLONG>(nodes.GetCount()));
  POSITION pos = nodes.GetStartPosition();
  while (pos != nullptr) {
    LONG key = 0;
    CNodeInfo node;
    nodes.GetNextAssoc(pos, key, node);
    ar << key << node.iVNode << node.sBoxName << node.dwIPAddress << node.iIPPort
       << node.iRodoListenerPort << node.cntRodo << node.cntBox << node.bChanged << node.bTraceFile;
  }
}

std::vector<std::pair<LONG, CNodeInfo>> ParseNodeArchive(const BYTE* data, size_t size) {
  if (size > kMaxNodeArchiveSize) Refuse(CArchiveException::badIndex, "it is too large");
  Reader in(data, size);
  const uint64_t count = in.Count();
  if (count > in.Left() / kMinEntrySize) {
    Refuse(CArchiveException::badIndex, "it counts more nodes than it holds");
  }
  std::vector<std::pair<LONG, CNodeInfo>> entries;
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    CNodeInfo node;
    const LONG key = in.Int32();
    node.iVNode = in.Int32();
    node.sBoxName = in.Text();
    node.dwIPAddress = static_cast<DWORD>(in.Uint(4));
    node.iIPPort = in.Int32();
    node.iRodoListenerPort = in.Int32();
    node.cntRodo = in.Int32();
    node.cntBox = in.Int32();
    node.bChanged = in.Int32();
    node.bTraceFile = in.Int32();
    entries.emplace_back(key, node);
  }
  if (in.Left() != 0) Refuse(CArchiveException::badIndex, "it has bytes after its last node");
  return entries;
}
