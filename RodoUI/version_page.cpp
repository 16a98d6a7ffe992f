/*
 * Shows the versions of the system's parts as labels that can be selected but not edited.
 * CreateControls builds the rows and gives each value label a control id; OnInitDialog then
 * collects the versions from files, the registry and the database into the string members and
 * calls UpdateData. That leads to DoDataExchange, which finds each label by its id and copies the
 * matching string into it, so the ids are the link between members and labels.
 */
#include "RodoUI/version_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "Asn1/asn1_file.h"
#include "RodoUI/conversions.h"
#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"

CPageVersion::CPageVersion(CRodoConfig* config) : CPropertyPage("Version"), m_pConfig(config) {
  ui::SetWindowModule(this, rodo_ui::RodoModule());
}

void CPageVersion::DoDataExchange(ui::CDataExchange* pDX) {
  // Data goes one way, from the strings to the labels: there is no input to read back, and before
  // creation there are no labels to fill.
  if (pDX->m_bSaveAndValidate || !IsCreated()) return;
  const std::pair<int, const CString*> fields[] = {
      {IDC_RODO_VERSION, &m_strRodo}, {IDC_UI_VERSION, &m_strUi},
      {IDC_ASN1_VERSION, &m_strAsn1}, {IDC_MDB_VERSION, &m_strMdb},
      {IDC_PRODUCT_VERSION, &m_strProduct}, {IDC_LIB2_VERSION, &m_strLib2},
      {IDC_LIB3_VERSION, &m_strLib3}};
  for (const auto& [id, text] : fields) {
    // An id that yields no QLabel is skipped, as qobject_cast then returns null.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id))) label->setText(ui::FromAnsi(*text));
  }
}

void CPageVersion::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* product = new QGroupBox(this);
  auto* productForm = new QFormLayout(product);
  productForm->addRow(new QLabel("Zudazad Rodo", product));
  productForm->addRow(new QLabel(ui::Tr("CSTA-Vermittlungsdienst für TAPI und PBX-Knoten",
                                        "CSTA dispatcher service for TAPI and PBX nodes"),
                                 product));
  // The id set here is what DoDataExchange looks up later; until then the value reads "?". The
  // label is returned so that a caller can style it, as is done for the product version.
  const auto addRow = [this](QFormLayout* form, QWidget* group, int id, const QString& label) {
    auto* value = new QLabel("?", group);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::SetControlId(value, id);
    form->addRow(new QLabel(label, group), value);
    return value;
  };
  QLabel* productVersion =
      addRow(productForm, product, IDC_PRODUCT_VERSION, ui::Tr("Produkt-Version:", "Product version:"));
  auto* versions = new QGroupBox(this);
  auto* form = new QFormLayout(versions);
  addRow(form, versions, IDC_RODO_VERSION, ui::Tr("Rodo-Version:", "Rodo version:"));
  addRow(form, versions, IDC_UI_VERSION, ui::Tr("UI-Version:", "UI version:"));
  addRow(form, versions, IDC_ASN1_VERSION, ui::Tr("ASN1-Version:", "ASN1 version:"));
  addRow(form, versions, IDC_MDB_VERSION, ui::Tr("MDB-Version:", "MDB version:"));
  addRow(form, versions, IDC_LIB2_VERSION, ui::Tr("LIB2-Version:", "LIB2 version:"));
  addRow(form, versions, IDC_LIB3_VERSION, ui::Tr("LIB3-Version:", "LIB3 version:"));
  outer->addWidget(product);
  outer->addWidget(versions);
  outer->addStretch(1);

  m_boldFont = QFont("MS Sans Serif");
  m_boldFont.setStyleHint(QFont::SansSerif);
  m_boldFont.setPixelSize(12);
  m_boldFont.setWeight(QFont::Bold);
  productVersion->setFont(m_boldFont);
}

BOOL CPageVersion::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_strAsn1 = GetModuleFileVersion(kAsn1ServerFile);
  m_strRodo = GetModuleFileVersion("ZaroVuduvov.exe");
  // Preset, so the dash is what appears if the read leaves the string untouched.
  m_strLib2 = "-";
  m_pConfig->ReadRegistryString("LIB2", m_strLib2);
  m_strLib3 = "-";
  m_pConfig->ReadRegistryString("LIB3", m_strLib3);
  m_strMdb = m_pConfig->GetDbVersion();
  m_strProduct.clear();
  m_pConfig->ReadRegistryStringFromKey("Revi_3de", "ITILVersion", m_strProduct);
  // Tested after the read, so a value that is present but empty also shows as a dash.
  if (m_strProduct.empty()) m_strProduct = "-";
  m_strUi = GetModuleFileVersion("RodoUI.cpl");
  // Has to follow the assignments: a string set after it would not reach its label.
  UpdateData(false);
  return TRUE;
}
