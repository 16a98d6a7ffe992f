/*
 * Declares a property page whose strings are filled in OnInitDialog and copied by DoDataExchange
 * to the labels carrying the IDC ids.
 */
#pragma once
// The Version page: the versions of the system's parts on this PC, read-only.
#include <QFont>

#include "platform/ui/ui_sheet.h"

class CRodoConfig;
class QLabel;

class CPageVersion : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 1004;
  static constexpr int IDC_RODO_VERSION = 1021;
  static constexpr int IDC_UI_VERSION = 1024;
  static constexpr int IDC_ASN1_VERSION = 1023;
  static constexpr int IDC_MDB_VERSION = 1025;
  static constexpr int IDC_PRODUCT_VERSION = 1064;
  static constexpr int IDC_LIB2_VERSION = 1067;
  static constexpr int IDC_LIB3_VERSION = 1068;

  explicit CPageVersion(CRodoConfig* config);

  void CreateControls() override;
  BOOL OnInitDialog() override;

  // Each string pairs with one IDC id in DoDataExchange; a new one needs an entry there and a row
  // in CreateControls.
  CString m_strRodo, m_strUi, m_strAsn1, m_strMdb, m_strProduct, m_strLib2, m_strLib3;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  // Not owned; it must still be alive when OnInitDialog reads through it.
  CRodoConfig* m_pConfig;
  QFont m_boldFont;
};
