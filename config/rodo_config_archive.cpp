// CRodoConfig: the node file.
#include <vector>

#include "config/rodo_config.h"
#include "platform/mfc/afx_file.h"
#include "platform/mfc/afx_file_dialog.h"

namespace {

constexpr const char* kFilter = "All (*.*)|*.*|Text (*.txt)|*.TXT||";

}  // namespace

BOOL CRodoConfig::ExportToFile() {
  CFileDialog dialog(false, nullptr, nullptr,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN, kFilter);
  if (dialog.DoModal() == IDOK) ExportToFile(dialog.GetPathName().c_str());
  return TRUE;
}

BOOL CRodoConfig::ImportFromFile(CNodeMap& target) {
  CFileDialog dialog(true, nullptr, nullptr,
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kFilter);
  if (dialog.DoModal() != IDOK) return FALSE;
  ImportFromFile(target, dialog.GetPathName().c_str());
  return TRUE;
}

void CRodoConfig::ExportToFile(LPCSTR lpszPath) {
  std::lock_guard lock(m_mutex);
  CFile file(lpszPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
  CArchive ar(&file, CArchive::store, 4096);
  WriteNodeArchive(ar, m_mapNodes);
  ar.Close();
  file.Close();
}

void CRodoConfig::ImportFromFile(CNodeMap& target, LPCSTR lpszPath) {
  CFile file(lpszPath, CFile::modeRead | CFile::typeBinary);
  const ULONGLONG length = file.GetLength();
  if (length > kMaxNodeArchiveSize) {
    throw CArchiveException(CArchiveException::badIndex,
                            "The node file is not valid: it is too large.");
  }
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  CArchive ar(&file, CArchive::load, 4096);
  if (ar.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size()) {
    throw CArchiveException(CArchiveException::endOfFile,
                            "The node file is not valid: it ends early.");
  }
  ar.Close();
  file.Close();
  // Checked as a whole before the target changes.
  for (auto& [key, node] : ParseNodeArchive(bytes.data(), bytes.size())) target.SetAt(key, node);
}
