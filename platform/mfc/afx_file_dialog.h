#pragma once
// CFileDialog: the open and save dialogs of the class library. The dialog itself belongs to the
// user interface, which installs the function that shows it; without one, DoModal answers as if
// the user cancelled.
#include <functional>
#include <string>

#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog {
 public:
  CFileDialog(bool bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr);

  // IDOK with the chosen path, or IDCANCEL.
  int DoModal();
  CString GetPathName() const { return m_strPathName; }

  bool IsOpenDialog() const { return m_bOpenFileDialog; }
  const CString& DefaultExtension() const { return m_strDefExt; }
  const CString& FileName() const { return m_strFileName; }
  DWORD Flags() const { return m_dwFlags; }
  const CString& Filter() const { return m_strFilter; }
  // The dialog's title (the class library's m_ofn.lpstrTitle); empty gives the standard one.
  void SetTitle(const CString& title) { m_strTitle = title; }
  const CString& Title() const { return m_strTitle; }

  // Shows a dialog: returns true with the chosen path, false when the user cancelled.
  using Presenter = std::function<bool(const CFileDialog& dialog, std::string& path)>;
  // Installs the presenter of the process; an empty function removes it.
  static void SetPresenter(Presenter presenter);

 private:
  bool m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFileName;
  DWORD m_dwFlags;
  CString m_strFilter;
  CString m_strTitle;
  CString m_strPathName;
};
