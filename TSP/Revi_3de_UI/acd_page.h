#pragma once
// The "ACD" page: the provider's ACD busy option, and on request the figures of the sibling ACD
// application read from its ACD server (groups, agents, whether its TAPI connection is up),
// refreshed every 3 seconds while the page is open.
#include <memory>

#include "TSP/Revi_3de_UI/settings.h"
#include "platform/com.h"
#include "platform/ui/ui_sheet.h"

class QLabel;
class QLineEdit;

namespace revi3de_ui {

// The ACD server and its dual interface: its own operations follow the seven of IDispatch.
inline constexpr CLSID CLSID_AcdServer = {
    0x6CABCB30, 0xE5D5, 0x11D3, {0x89, 0x85, 0x00, 0x60, 0x08, 0x68, 0xB6, 0x11}};
inline constexpr IID IID_IAcdServer = {
    0x6CABCB2F, 0xE5D5, 0x11D3, {0x89, 0x85, 0x00, 0x60, 0x08, 0x68, 0xB6, 0x11}};
struct IAcdServer : IDispatch {
  virtual HRESULT GetGroupCount(LONG* count) = 0;
  virtual HRESULT Reserved1(LONG* value) = 0;  // not used here
  virtual HRESULT GetAgentCount(LONG* count) = 0;
  virtual HRESULT Reserved2(LONG* value) = 0;  // not used here
  virtual HRESULT GetTapiEstablished(LONG* established) = 0;
};

struct AcdFigures {
  bool countsRead = false;  // groups and agents were read
  LONG groups = 0;
  LONG agents = 0;
  LONG tapiEstablished = 0;
};
// Creates the server, reads the figures and releases it: S_OK, or the HRESULT of the step that
// failed (the figures read before it are kept).
HRESULT QueryAcdServer(AcdFigures& figures);
// Whether TAPI can be initialised here: the status text for lineInitialize's result; false (and
// the text unchanged) when "tapi32.dll" or its lineInitialize cannot be found.
bool ProbeTapi(CString& status);

// The page's refresh timer (tests fire it themselves).
class IRefreshTimer {
 public:
  virtual ~IRefreshTimer() = default;
  // Starts or restarts timer id; the identifier it runs under, 0 when it did not start. Each
  // period the page's OnTimer is called with that identifier.
  virtual UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds) = 0;
  virtual void KillTimer(UINT_PTR id) = 0;
};

class CDaviUIPage : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 2008;
  static constexpr int IDC_STATUS = 1001;
  static constexpr int IDC_GROUPS = 1002;
  static constexpr int IDC_AGENTS = 1003;
  static constexpr int IDC_LOAD = 2044;
  static constexpr int IDC_ACD_BUSY = 2045;
  static constexpr int IDC_TAKE_OVER = 2047;
  static constexpr UINT_PTR kRefreshTimer = 85;
  static constexpr UINT kRefreshMs = 3000;

  // settings: whose store holds the options (null: the process's facade); timer: null for the
  // page's own.
  explicit CDaviUIPage(CSettings* settings = nullptr, IRefreshTimer* timer = nullptr);
  ~CDaviUIPage() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnLoadData();
  void OnTimer(UINT_PTR id);
  UINT_PTR TimerId() const { return m_nTimer; }

  int m_bAcdBusy = 0;
  int m_bTakeOver = 0;
  CString m_strStatus = "TAPI-Established";

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  class COwnTimer;
  HRESULT Refresh();
  void MarkModified();

  CSettings* m_pSettings;
  std::unique_ptr<IRefreshTimer> m_ownTimer;
  IRefreshTimer* m_pTimer;
  UINT_PTR m_nTimer = 0;
  QLineEdit* m_groups = nullptr;
  QLineEdit* m_agents = nullptr;
  QLabel* m_status = nullptr;
};

}  // namespace revi3de_ui
