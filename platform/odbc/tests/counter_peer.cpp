// A second process for the recordset tests: counter_peer <state root> <count> adds one to
// iNumber of the row cntItem = 1 of table Item, <count> times, each through Edit and Update on
// a fresh read; an update refused because the other process changed the row meanwhile is
// repeated. Prints how many were refused.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/odbc/database.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/recordset.h"

namespace {

class CCounterSet : public CRecordset {
 public:
  explicit CCounterSet(CDatabase* db) : CRecordset(db) { m_nFields = 2; }
  int32_t m_cntItem = 0;
  int32_t m_iNumber = 0;
  std::string GetDefaultSQL() override { return "[Item]"; }
  void DoFieldExchange(CFieldExchange* pFX) override {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[cntItem]", m_cntItem);
    RFX_Long(pFX, "[iNumber]", m_iNumber);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  setenv("ZUDAZAD_ROOT", argv[1], 1);
  const int count = std::atoi(argv[2]);
  int refused = 0;
  try {
    CDatabase db;
    db.OpenEx(("DSN=MS Access Database;DBQ=" +
               odbc::ConnectValue(odbc::ConfigurationDatabasePath()) + ";")
                  .c_str(),
              CDatabase::noOdbcDialog);
    CCounterSet rs(&db);
    rs.m_strFilter = "cntItem = 1";
    rs.Open();
    for (int i = 0; i < count; ++i) {
      for (;;) {
        rs.Requery();
        rs.Edit();
        ++rs.m_iNumber;
        try {
          rs.Update();
          break;
        } catch (const CDBException& e) {
          if (e.m_nRetCode != AFX_SQL_ERROR_ROW_CHANGED) throw;
          ++refused;
        }
      }
    }
  } catch (const CDBException& e) {
    std::printf("error %d: %s\n", e.m_nRetCode, e.m_strError.c_str());
    return 1;
  }
  std::printf("%d\n", refused);
  return 0;
}
