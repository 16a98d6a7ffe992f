/*
 * Runs the file dialogs, questions and result messages around imports and exports, and holds the
 * text, address and version helpers of the configuration UI. An import or export goes in a fixed
 * order: file dialog, Yes/No question, the CSettings call, then a message chosen from its result
 * code. The path travels through a MAX_PATH buffer that the caller owns. The one state kept
 * between calls is the starting size of the capability buffer; it only grows, and it is atomic so
 * that callers on several threads can raise it.
 */
#include "TSP/Revi_3de_UI/gen_funcs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include <QString>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/text_files.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/ui/ui_app.h"

namespace revi3de_ui {
namespace {

// Pairs of label and pattern, separated by bars; the double bar ends the list.
constexpr const char* kFileFilter = "All (*.*)|*.*|Text (*.txt)|*.TXT||";

// The capability buffer's starting size, shared by every caller of the process.
std::atomic<DWORD> g_addressCapsSize{sizeof(LINEADDRESSCAPS)};

QString Msg(int n) { return QString::fromUtf8(GetMsgText(n)); }

// Fills path before asking the question, so path holds the chosen file even when the answer is No.
// The buffer must have room for MAX_PATH characters.
BOOL Confirm(LPSTR path, QWidget* owner, bool open) {
  const int title = open ? 8 : 11;
  const int question = open ? 7 : 12;
  if (!CGenFuncs::AskFileName(owner, GetMsgText(title), path, open ? TRUE : FALSE)) return FALSE;
  const QString prompt = Msg(question) + " " + ui::FromAnsi(path) + " ?";
  // No is the default button, so a bare Enter starts nothing.
  const int answer =
      ui::MessageBox(owner, prompt, open ? "Import" : "Export",
                     ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_SYSTEMMODAL);
  return answer == ui::IDYES ? TRUE : FALSE;
}

int Report(const QString& text, const QString& caption) {
  return ui::MessageBox(nullptr, text, caption, ui::MB_OK | ui::MB_SYSTEMMODAL);
}

}  // namespace

BOOL CGenFuncs::IsRegistryVariant() {
  HKEY key = nullptr;
  // Write access is requested as well, so a refused right gives FALSE just like a missing key.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, KEY_READ | KEY_WRITE, &key) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  char text[16] = {};
  DWORD size = sizeof text;
  DWORD type = 0;
  const LSTATUS rc =
      RegQueryValueExA(key, "Vuzize460", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return FALSE;
  // Registry text may lack its terminator, so the length is bounded by the bytes returned. A value
  // longer than the 16-byte buffer fails the query and gives FALSE above.
  return std::string(text, strnlen(text, size)) == "No" ? TRUE : FALSE;
}

BOOL CGenFuncs::AskFileName(QWidget* /*owner*/, LPCSTR title, LPSTR path, BOOL open) {
  const DWORD flags = open ? OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
                           : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
  CFileDialog dialog(open != FALSE, nullptr, nullptr, flags, kFileFilter);
  // The titles are UTF-8 texts; the dialog takes the class library's text.
  dialog.SetTitle(ui::ToAnsi(QString::fromUtf8(title)));
  if (dialog.DoModal() != IDOK) return FALSE;
  const CString chosen = dialog.GetPathName();
  // One place is kept for the terminator: at most 259 characters are copied. After a Cancel the
  // buffer is left untouched.
  const size_t length = std::min<size_t>(chosen.size(), MAX_PATH - 1);
  std::memcpy(path, chosen.data(), length);
  path[length] = '\0';
  return TRUE;
}

BOOL CGenFuncs::ConfirmExport(LPSTR path, QWidget* owner) { return Confirm(path, owner, false); }

BOOL CGenFuncs::ConfirmImport(LPSTR path, QWidget* owner) { return Confirm(path, owner, true); }

// Zero shows nothing. Codes other than kFileNotOpened share the general text, including the 1 of a
// configuration that was written.
int CGenFuncs::ReportExportResult(LPCSTR path, int result) {
  if (result == 0) return 0;
  if (result == kFileNotOpened) return Report(Msg(9) + " " + ui::FromAnsi(path), Msg(17));
  return Report(Msg(13) + " File: " + ui::FromAnsi(path), "Export");
}

// The line number appears only for kFormatError; the other results ignore it.
int CGenFuncs::ReportImportResult(LPCSTR path, int result, int line) {
  if (result == 0) return 0;
  if (result == kFormatError) {
    return Report(Msg(5) + ": " + ui::FromAnsi(path) + " line: " + QString::number(line), Msg(17));
  }
  if (result == kFileNotOpened) return Report(Msg(9) + " " + ui::FromAnsi(path), Msg(17));
  return Report(Msg(10) + " File: " + ui::FromAnsi(path), "Import");
}

bool CGenFuncs::ImportConfigFile(CSettings& settings, QWidget* owner) {
  char path[MAX_PATH] = {};
  if (!ConfirmImport(path, owner)) return false;
  // The configuration file names no failing line.
  ReportImportResult(path, settings.ImportConfig(path), 0);
  // True means that the import was tried, not that it succeeded: its result goes only to the
  // message box.
  return true;
}

bool CGenFuncs::ExportConfigFile(CSettings& settings, QWidget* owner) {
  char path[MAX_PATH] = {};
  if (!ConfirmExport(path, owner)) return false;
  ReportExportResult(path, settings.ExportConfig(path));
  return true;
}

// Stops at the first other character: "*21#" passes, "+49" does not. The text must not be null.
BOOL CGenFuncs::IsCallNumber(LPCSTR text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (!((*c >= '0' && *c <= '9') || *c == '*' || *c == '#')) return FALSE;
  }
  return TRUE;
}

BOOL CGenFuncs::IsAllDigits(LPCSTR text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return FALSE;
  }
  return TRUE;
}

CString CGenFuncs::GetFileVersion(LPCSTR file) {
  return revi3de::CZevoReg::GetFileVersionString(file);
}

// Asks TAPI with the remembered size and repeats with a larger buffer until the answer fits. With
// a size of 228 and a need of 600, the first pass stores 600 and the second allocates 600 bytes
// and returns them. A failed allocation or a negative TAPI result ends the loop with null.
AddressCapsBuffer CGenFuncs::GetAddressCaps(HLINEAPP app, DWORD device, DWORD address,
                                            DWORD apiVersion) {
  AddressCapsBuffer none(nullptr, &std::free);
  HMODULE tapi = LoadLibraryA("tapi32.dll");
  if (tapi == nullptr) return none;
  auto getCaps =
      reinterpret_cast<PFN_lineGetAddressCaps>(GetProcAddress(tapi, "lineGetAddressCaps"));
  AddressCapsBuffer result(nullptr, &std::free);
  while (getCaps != nullptr) {
    const DWORD size = g_addressCapsSize.load();
    AddressCapsBuffer caps(static_cast<LINEADDRESSCAPS*>(std::calloc(1, size)), &std::free);
    if (!caps) break;
    // TAPI reads the buffer's size from this field, so it has to be set before the call.
    caps->dwTotalSize = size;
    if (getCaps(app, device, address, apiVersion, 0, caps.get()) < 0) break;
    if (caps->dwNeededSize > size) {
      // Too small: remembered for every later call, and asked again.
      DWORD seen = size;
      // A failed exchange puts the current size into seen, so the loop ends once another thread
      // has stored a size that is large enough, and a larger size is never lowered.
      while (seen < caps->dwNeededSize &&
             !g_addressCapsSize.compare_exchange_weak(seen, caps->dwNeededSize)) {
      }
      continue;
    }
    result = std::move(caps);
    break;
  }
  // The result lies on the heap, not in the library, so it outlives the unload.
  FreeLibrary(tapi);
  return result;
}

DWORD CGenFuncs::AddressCapsSize() { return g_addressCapsSize.load(); }

CString CGenFuncs::GetLineAddress(HLINEAPP app, DWORD device, DWORD apiVersion) {
  AddressCapsBuffer caps = GetAddressCaps(app, device, 0, apiVersion);
  if (!caps) return CString();
  const DWORD total = caps->dwTotalSize;
  const DWORD offset = caps->dwAddressOffset;
  DWORD size = caps->dwAddressSize;
  // Only what lies inside the buffer is read.
  if (offset >= total) return CString();
  // The offset counts from the start of the structure. With a total of 300, an offset of 280 and a
  // size of 40, only 20 bytes are read.
  size = std::min(size, total - offset);
  const char* text = reinterpret_cast<const char*>(caps.get()) + offset;
  return CString(std::string(text, strnlen(text, size)));
}

CString CGenFuncs::IpToString(DWORD address) {
  CString text;
  text.Format("%u.%u.%u.%u", address >> 24 & 0xFF, address >> 16 & 0xFF, address >> 8 & 0xFF,
              address & 0xFF);
  return text;
}

DWORD CGenFuncs::StringToIp(LPCSTR text) {
  std::string rest = text != nullptr ? text : "";
  DWORD address = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = rest.find('.');
    const std::string piece = rest.substr(0, dot);
    rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    // The mask keeps a part inside its own byte: 300 becomes 44 and does not spill into its
    // neighbour.
    const DWORD value = static_cast<DWORD>(Atol32(piece)) & 0xFF;
    address |= value << (24 - 8 * part);
  }
  return address;
}

}  // namespace revi3de_ui
