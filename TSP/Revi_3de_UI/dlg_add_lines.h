#pragma once
// "Add linedevices": the extensions, trunks, extension groups and ACD groups of the
// configuration database that are no stations of the provider yet, read over a database
// connection of the dialog's own; the rows the user inserts go to the Line devices page as one
// WM_ADDLINES.
#include <memory>
#include <vector>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "controls/pick_list_dialog.h"

namespace revi3de_ui {

// A station with the name of the node that its database row belongs to.
class CStationExt : public revi3de::CStation {
 public:
  CStationExt(const CString& callNumber, const CString& name, DWORD flags);
  CString m_sBoxName;
};

// The stations of one WM_ADDLINES (lParam: their number); the receiver takes them over.
using StationArray = std::vector<std::unique_ptr<revi3de::CStation>>;

class CDlgAddLines : public CPickListDialog<CStationExt> {
 public:
  static constexpr int IDD = 2011;
  static constexpr int IDC_LIST = 2052;
  static constexpr int IDC_INSERT = 2049;
  static constexpr int IDC_SELECT_ALL = 2051;
  static constexpr int IDC_CLOSE = 2050;

  // store: whose stations are left out (null: the process's configuration store).
  explicit CDlgAddLines(QWidget* parent = nullptr, revi3de::CZevoReg* store = nullptr);
  ~CDlgAddLines() override;

  void SetTarget(QObject* target) { m_target = target; }
  CStationExt* StationOfRow(int row) const { return RecordOfRow(row); }

  void OnAdd();
  // Sorts the rows by column 0 (call number), 1 (name) or 2 (node).
  void OnColumnClick(int column);

 protected:
  BOOL OnInitDialog() override;
  void InsertSelected() override { OnAdd(); }

 private:
  std::vector<std::unique_ptr<CStationExt>> ReadDatabase(revi3de::CZevoReg* store);

  QObject* m_target = nullptr;
  revi3de::CZevoReg* m_store;
};

}  // namespace revi3de_ui
