/*
 * Fills a pick list with database rows whose call numbers the store does not know, and posts the
 * selected ones to a target object. OnInitDialog drives the loading: ReadDatabase opens its own
 * connection and builds the stations, a second check drops those that became known meanwhile, and
 * each remaining station is handed to a row as its item data. From then on the row's pointer is
 * the link between list and record, so sorting moves text and pointer together and OnAdd takes the
 * pointer before it deletes the row. SetTarget has to be called before the user inserts anything,
 * because OnAdd posts to that object.
 */
#include "TSP/Revi_3de_UI/dlg_add_lines.h"

#include <algorithm>
#include <cstring>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/provider_views.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/debug_output.h"
#include "platform/odbc/database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"

namespace revi3de_ui {
namespace {

// Builds a filter from one or two numbers. Formats with a single %ld leave b unused, which printf
// permits. The text is cut at 199 characters, so a longer filter needs a larger buffer.
std::string Format(const char* format, long a, long b = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

CStationExt::CStationExt(const CString& callNumber, const CString& name, DWORD flags) {
  StationID = callNumber;
  StationName = name;
  dwFlag = flags;
}

CDlgAddLines::CDlgAddLines(QWidget* parent, revi3de::CZevoReg* store)
    : CPickListDialog(parent, {IDC_INSERT, IDC_SELECT_ALL, IDC_CLOSE, 0}), m_store(store) {
  ui::SetWindowModule(this, UiModule());
  setWindowTitle(ui::Tr("Linedevice hinzufügen", "Add linedevices"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ui::Tr("Wählen Sie die Linedevices, die Sie hinzufügen wollen",
                                      "Select the linedevices you want to add"),
                               this));
  ui::SetControlId(m_list, IDC_LIST);
  m_list->setMinimumSize(440, 380);
  layout->addWidget(m_list, 1);
  layout->addLayout(ButtonRow());
  // The lambda is needed because sectionClicked passes the clicked column and OnColumnClick is an
  // ordinary method. The same method also does the first sort in OnInitDialog.
  QObject::connect(m_list->header(), &QHeaderView::sectionClicked, this,
                   [this](int column) { OnColumnClick(column); });
}

CDlgAddLines::~CDlgAddLines() = default;

// Loads before it builds the columns, so a message box about a database error appears while the
// list is still empty. After such an error the dialog still opens, with no rows.
BOOL CDlgAddLines::OnInitDialog() {
  revi3de::CZevoReg* store = m_store != nullptr ? m_store : revi3de::GetConfigStore();
  std::vector<std::unique_ptr<CStationExt>> found = ReadDatabase(store);
  // A call number may have become a station while the database was read.
  std::erase_if(found, [store](const std::unique_ptr<CStationExt>& s) {
    return store->FindStationByID(s->StationID.c_str()) != -1;
  });
  const UINT headings[] = {IDS_CALL_NUMBER, IDS_NAME, IDS_NODE};
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The scroll bar and frame are taken off first so that three equal columns fit without
  // horizontal scrolling. With a list width of 440, a scroll bar of 16 and a frame of 2 each
  // column gets 422 / 3 = 140 pixels.
  const int width = (m_list->width() - scroll - frame) / 3;
  for (int i = 0; i < 3; ++i) {
    QString heading;
    ui::LoadResString(revi3de_ui::UiModule(), headings[i], heading);
    m_list->InsertColumn(i, heading, LVCFMT_LEFT, width);
  }
  for (std::unique_ptr<CStationExt>& station : found) {
    const int row = m_list->InsertItem(m_list->GetItemCount(), ui::FromAnsi(station->StationID));
    m_list->SetItemText(row, 1, ui::FromAnsi(station->StationName));
    m_list->SetItemText(row, 2, ui::FromAnsi(station->m_sBoxName));
    // release() gives the station up to the row. Without it the vector would delete the station at
    // the end of this method and the row would keep a dangling pointer.
    m_list->SetItemData(row, station.release());
  }
  OnColumnClick(0);
  return TRUE;
}

// Returns the stations the store does not have, or an empty vector if the database cannot be
// opened or a query fails. The vector owns the stations until the caller hands them to rows.
std::vector<std::unique_ptr<CStationExt>> CDlgAddLines::ReadDatabase(revi3de::CZevoReg* store) {
  std::vector<std::unique_ptr<CStationExt>> found;
  CDatabase db;
  // This text is shown when something other than a CDBException is thrown, since only that type
  // brings its own message.
  std::string error = "Unknown Exception";
  try {
    const std::string connect =
        "DSN=MS Access Database;DBQ=" + odbc::ConnectValue(odbc::ConfigurationDatabasePath()) + ";";
    db.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
  } catch (const CDBException& e) {
    OutputDebugStringA("CDlgAddLines: Caught exception opening the database\n");
    OutputDebugStringA(("CDlgAddLines: Database Exception:\n" + e.m_strError + "\n").c_str());
    error = e.m_strError;
  } catch (...) {
    OutputDebugStringA("CDlgAddLines: ERROR, Opening database: Unknown Exception caught\n");
  }
  if (!db.IsOpen()) {
    // Without the database there is nothing to offer: its error is shown once.
    ui::MessageBox(this, QString::fromStdString(error), kMessageCaption,
                   ui::MB_OK | ui::MB_ICONERROR);
    return found;
  }
  const DWORD system = store->m_settings.System;
  const bool perNode = system == 5;
  // System 3 reads everything in one pass. For system 5 each pass covers one node: with two nodes
  // the loop runs twice and the filters carry each node's cntBox in turn. A node count of zero
  // leaves the result empty.
  const int passes = system == 3 ? 1 : store->NodeCount();
  // Turns one database row into a station unless the store already has the call number. The
  // callers pass type 0 for extensions, 1 for trunks, 2 for ACD groups and 3 for extension groups;
  // key is the row's own counter and goes into both link fields.
  const auto add = [&](const CString& number, const CString& name, long key, int type,
                       const CString& box) {
    if (store->FindStationByID(number.c_str()) != -1) return;
    auto station = std::make_unique<CStationExt>(number, name, 0);
    station->bModified = TRUE;
    station->iType = type;
    station->cntLink = static_cast<int>(key);
    station->cntLinkCandidate = static_cast<int>(key);
    station->m_sBoxName = box;
    found.push_back(std::move(station));
  };
  try {
    // The record sets live inside the try block, so they are destroyed before db.Close() below,
    // also when a query throws. Keep them in this scope, as they work on that connection.
    revi3de::CExtBoxJoinRecordSet extensions(&db);
    revi3de::CTrkBoxJoinRecordSet trunks(&db);
    revi3de::CGrpBoxJoinRecordSet groups(&db);
    revi3de::CACDGrpBoxJoinRecordSet acdGroups(&db);
    for (int pass = 0; pass < passes; ++pass) {
      long box = 0;
      if (perNode) {
        const revi3de::CNodeIDInfo* node = store->GetNodeInfo(pass);
        // A missing node gives key 0, so the filters of this pass ask for cntBox = 0.
        box = node != nullptr ? node->cntBox : 0;
      }
      const bool first = pass == 0;
      extensions.m_strFilter =
          perNode ? Format("(Extension.cntBox = %ld) AND (Box.cntBox = Extension.cntBox)", box)
                  : "Box.cntBox = Extension.cntBox";
      // The first pass opens the record set and later ones requery it, so the new filter must be
      // set before this line. The three other record sets follow the same pattern.
      first ? extensions.Open() : extensions.Requery();
      for (; !extensions.IsEOF(); extensions.MoveNext()) {
        add(extensions.m_sExtensionId, extensions.m_sName, extensions.m_cntExtension, 0,
            extensions.m_sBoxName);
      }
      trunks.m_strFilter =
          perNode
              ? Format(" ( iTransport <> %ld ) AND Box.cntBox = Trunk.cntBox AND Trunk.cntBox = %ld",
                       1, box)
              : Format("  ( iTransport  <> %ld )  AND Box.cntBox = Trunk.cntBox ", 1);
      first ? trunks.Open() : trunks.Requery();
      for (; !trunks.IsEOF(); trunks.MoveNext()) {
        // A trunk has no name column here, so its name is made from its number: trunk 801 is
        // listed as "Trunk-801".
        add(trunks.m_sTrunk, "Trunk-" + trunks.m_sTrunk, trunks.m_cntTrunk, 1, trunks.m_sBoxName);
      }
      groups.m_strFilter =
          perNode ? Format("Box.cntBox = ExtensionGroup.cntBox AND ExtensionGroup.cntBox = %ld", box)
                  : "Box.cntBox = ExtensionGroup.cntBox";
      first ? groups.Open() : groups.Requery();
      for (; !groups.IsEOF(); groups.MoveNext()) {
        // A virtual group stands for its member, which is the station.
        if (!store->FindVirtualGroupMember(groups.m_sExtensionId.c_str()).empty()) continue;
        add(groups.m_sExtensionId, groups.m_sName, groups.m_cntExtensionGroup, 3,
            groups.m_sBoxName);
      }
      acdGroups.m_strFilter =
          perNode ? Format("Box.cntBox = ACDGroup.cntBox AND ACDGroup.cntBox = %ld", box)
                  : "Box.cntBox = ACDGroup.cntBox";
      first ? acdGroups.Open() : acdGroups.Requery();
      for (; !acdGroups.IsEOF(); acdGroups.MoveNext()) {
        add(acdGroups.m_sExtensionId, acdGroups.m_sName, acdGroups.m_cntACDGroup, 2,
            acdGroups.m_sBoxName);
      }
    }
  } catch (const CDBException& e) {
    ui::MessageBox(this, QString::fromStdString(e.m_strError), kMessageCaption,
                   ui::MB_OK | ui::MB_ICONERROR);
    // Rows read before the failure are dropped too, so the user sees a complete list or none.
    found.clear();
  }
  db.Close();
  return found;
}

// Moves the selected stations out of the list into one array and posts it as a single message.
// Nothing is posted when no row is selected.
void CDlgAddLines::OnAdd() {
  m_list->SetRedraw(false);
  auto stations = std::make_unique<StationArray>();
  // The search starts again from the top each time because deleting a row shifts the indexes of
  // those below it. The loop ends since every round removes one selected row.
  for (int row; (row = m_list->GetNextSelected(-1)) >= 0;) {
    stations->emplace_back(StationOfRow(row));
    m_list->DeleteItem(row);
  }
  if (!stations->empty()) {
    // The count is read before std::move empties the pointer to the array.
    const auto count = static_cast<LPARAM>(stations->size());
    ui::PostRecord(m_target, WM_ADDLINES, std::move(stations), count);
  }
  m_list->SetRedraw(true);
}

// Sorts a copy of the rows and writes it back in place, so the number of rows stays the same and
// each station pointer travels with its texts. A column outside 0 to 2 is ignored.
void CDlgAddLines::OnColumnClick(int column) {
  if (column < 0 || column > 2) return;
  struct Row {
    QString texts[3];
    CStationExt* station;
  };
  std::vector<Row> rows;
  for (int r = 0; r < m_list->GetItemCount(); ++r) {
    rows.push_back({{m_list->GetItemText(r, 0), m_list->GetItemText(r, 1), m_list->GetItemText(r, 2)},
                    StationOfRow(r)});
  }
  // Names and nodes are compared byte by byte, so "Zoe" comes before "adam". Equal texts fall back
  // to the call number, and rows equal in that as well keep their present order.
  std::stable_sort(rows.begin(), rows.end(), [column](const Row& a, const Row& b) {
    const int byNumber = CompareLeadingNumbers(a.station->StationID, b.station->StationID);
    if (column == 0) return byNumber < 0;
    const CString& x = column == 1 ? a.station->StationName : a.station->m_sBoxName;
    const CString& y = column == 1 ? b.station->StationName : b.station->m_sBoxName;
    const int byText = std::strcmp(x.c_str(), y.c_str());
    return byText != 0 ? byText < 0 : byNumber < 0;
  });
  m_list->SetRedraw(false);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < 3; ++c) m_list->SetItemText(r, c, rows[static_cast<size_t>(r)].texts[c]);
    m_list->SetItemData(r, rows[static_cast<size_t>(r)].station);
    // Selection belongs to the row position, not to the station. Left alone, it would mark
    // whichever station was sorted into that row and OnAdd would insert the wrong one.
    m_list->SetItemSelected(r, false);
  }
  m_list->SetRedraw(true);
}

}  // namespace revi3de_ui
