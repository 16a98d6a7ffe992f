#pragma once
// A dialog that offers records in a list, each row's item data owning its record, with Insert,
// Select all and Close buttons: Insert hands the selected rows' records on (each dialog its own
// way), and whatever is still listed is freed when the dialog closes or goes.
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"

// The ids of the three buttons, and what Close ends the dialog with.
struct PickListButtons {
  int insert;
  int selectAll;
  int close;
  int closeResult;
};

template <class Record>
class CPickListDialog : public ui::CDialog {
 public:
  ui::CListCtrl* List() const { return m_list; }
  Record* RecordOfRow(int row) const { return static_cast<Record*>(m_list->GetItemData(row)); }

  void OnSelectAll() {
    for (int row = 0; row < m_list->GetItemCount(); ++row) m_list->SetItemSelected(row, true);
    m_list->setFocus();
  }

 protected:
  CPickListDialog(QWidget* parent, PickListButtons ids)
      : CDialog(parent), m_list(new ui::CListCtrl(this)), m_ids(ids) {}
  ~CPickListDialog() override { DeleteRemaining(); }

  // The selected rows' records go to the receiver and their rows out of the list.
  virtual void InsertSelected() = 0;

  // The three buttons, labelled, in the order Insert, Select all, Close; the dialog lays them out.
  struct Buttons {
    QPushButton* insert;
    QPushButton* selectAll;
    QPushButton* close;
  };
  Buttons MakeButtons() {
    return {AddButton(m_ids.insert, ui::Tr("&Hinzufügen", "&Insert")),
            AddButton(m_ids.selectAll, ui::Tr("&Alle auswählen", "&Select all")),
            AddButton(m_ids.close, ui::Tr("Schließen", "Close"))};
  }

  // The buttons in a row, Close at its right end.
  QHBoxLayout* ButtonRow() {
    const Buttons made = MakeButtons();
    auto* row = new QHBoxLayout;
    row->addWidget(made.insert);
    row->addWidget(made.selectAll);
    row->addStretch(1);
    row->addWidget(made.close);
    return row;
  }

  void DeleteRemaining() {
    m_list->SetRedraw(false);
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
      delete RecordOfRow(row);
      m_list->SetItemData(row, nullptr);
    }
    m_list->DeleteAllItems();
    m_list->SetRedraw(true);
  }

  void OnCommand(int id) override {
    if (id == m_ids.insert) {
      InsertSelected();
    } else if (id == m_ids.selectAll) {
      OnSelectAll();
    } else if (id == m_ids.close) {
      DeleteRemaining();
      EndDialog(m_ids.closeResult);
    }
  }
  void OnOK() override {
    DeleteRemaining();
    EndDialog(IDOK);
  }
  void OnCancel() override {
    DeleteRemaining();
    EndDialog(IDCANCEL);
  }

  ui::CListCtrl* m_list;

 private:
  PickListButtons m_ids;
};
