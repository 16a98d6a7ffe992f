#pragma once
// The engine's one way to the configuration store: binding it, filling the running
// configuration block, starting and stopping the change notification, the look-ups of the call
// path, and the change notice itself. Every operation keeps the store's exceptions from the
// engine: it writes them to the event log and the debugger output and returns a failure value.
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

namespace revi3de {

// What the store's change listener calls when a change notice made the store reload.
class CConfigNotificationClient {
 public:
  virtual void OnConfigChange() = 0;

 protected:
  ~CConfigNotificationClient() = default;
};

// The bit of a station's flag word that holds its ACD auto flag.
inline constexpr DWORD FLAG_ACD_AUTO = 4;

// How the provider reaches its PBX, from dwPort of the running block.
enum class LinkType { kIsdnS0, kV24, kTcp };

class CConfigNotificationClient_TSP : public CConfigNotificationClient {
 public:
  // Where the store comes from: GetConfigStore, or the test's own.
  using StoreSource = CZevoReg* (*)();
  // Applies a block built from the reloaded store to the running provider (mode 2); supplied by
  // the engine.
  using ChangeEvaluator = BOOL (*)(ZEVO_CFG_t* block, DWORD mode);

  CConfigNotificationClient_TSP();
  explicit CConfigNotificationClient_TSP(StoreSource source);

  // Binding and set-up, at enumeration and shutdown of the provider.
  BOOL GetInstance();
  BOOL InitConfigStructure();
  BOOL AttachNotifyClient();
  BOOL RemoveInstance();

  // Look-ups and updates for the engine.
  BOOL IsOneLineMode();
  BOOL GetDevSpecificStruct(int nStn, _CAPS_DEVSPECIFIC* record);
  BOOL GetDevSpecificStruct(LPCSTR szExtensionId, _CAPS_DEVSPECIFIC* record);
  BOOL GetAnnoucement(int a, ANNOUCEMENT* record);
  int GetNumAnnoucements();
  int FindExtension(LPCSTR szStation);
  int FindTrunk(LPCSTR szTrunk, int nTransportSelect, BOOL bTransportSelected);
  int FindACDGroup(LPCSTR szACDGrp);
  int FindGroup(LPCSTR szGroup);
  int FindAllGroupMembers(LPCSTR szGroup, std::vector<CString>* arrGrpMem);
  CString FindVirtualGroupMember(LPCSTR szGroup);
  BOOL SetACDautoFlag(int nStn, BOOL bSet);
  BOOL CloseDB();

  void OnConfigChange() override;

  // The engine's evaluation of a changed configuration; none until the engine sets it.
  void SetChangeEvaluator(ChangeEvaluator evaluator) { m_evaluator = evaluator; }

  // TRUE while the store is bound.
  BOOL m_bInstance = FALSE;
  // The provider's one-line mode, set at enumeration from IsOneLineMode.
  BOOL m_bOneLineMode = FALSE;
  // Derived from the running block by InitConfigStructure.
  LinkType m_linkType = LinkType::kTcp;
  bool m_bCstaPhase3 = true;

 private:
  // Writes the failure of operation `name` to the event log and the debugger output.
  void ReportException(const char* name);
  bool WatchesChanges() const;

  StoreSource m_source;
  CZevoReg* m_pStore = nullptr;
  ChangeEvaluator m_evaluator = nullptr;
};

// The provider's one client object.
extern CConfigNotificationClient_TSP g_configClient;

}  // namespace revi3de
