/*
 * Builds three windows of the provider UI: a page of module versions, an information text and a
 * start-up progress display. Constructors and CreateControls lay out the widgets and give them
 * control ids, and OnInitDialog fills them afterwards. The version page writes to its labels
 * directly, while the two dialogs put their text in a member and let UpdateData(false) carry it to
 * the control through DoDataExchange. All three claim UiModule as their resource module.
 */
#include "TSP/Revi_3de_UI/version_dialogs.h"

#include <utility>
#include <vector>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Asn1/asn1_file.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"

namespace {

// Adds one caption and value pair and returns the value label for later filling. The value shows
// "?" until OnInitDialog replaces it. A labelId of 0 leaves the caption without an id, so
// GetDlgItem cannot be used to find it.
QLabel* AddRow(QWidget* page, QFormLayout* form, int id, const QString& label, int labelId = 0) {
  auto* value = new QLabel("?", page);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ui::SetControlId(value, id);
  auto* caption = new QLabel(label, page);
  if (labelId != 0) ui::SetControlId(caption, labelId);
  form->addRow(caption, value);
  return value;
}

}  // namespace

CVersionInfoPage::CVersionInfoPage(revi3de::CZevoReg* store)
    : CPropertyPage("Version"), m_pStore(store) {
  ui::SetWindowModule(this, revi3de_ui::UiModule());
}

void CVersionInfoPage::DoDataExchange(ui::CDataExchange*) {
  // Control 1064 is bound in OnInitDialog; the page exchanges no values.
}

// Must run before OnInitDialog, which uses the label pointers set here. The order of the AddRow
// calls is the order of the rows on the page.
void CVersionInfoPage::CreateControls() {
  auto* form = new QFormLayout(this);
  m_productVersion =
      AddRow(this, form, IDC_PRODUCT_VERSION, ui::Tr("Produkt-Version:", "Product version:"));
  struct Row {
    int id;
    const char* german;
    const char* english;
    const char* module;
  };
  const Row rows[] = {
      {IDC_TSP_VERSION, "TSP-Version:", "TSP version:", "Revi_3de.tsp"},
      {IDC_UI_VERSION, "UI-Version:", "UI version:", "Vad3orIR.dll"},
      {IDC_ASN1_VERSION, "ASN1-Version:", "ASN1 version:", kAsn1ServerFile},
      {IDC_XT3_VERSION, "XT3-Version:", "XT3 version:", "Zaduru3.dll"},
      {IDC_XTZ_VERSION, "XTZ-Version:", "XTZ version:", "ReveroV.dll"},
  };
  for (const Row& r : rows) {
    // Copies the pointer to the module name, not the row, so the pair stays usable after the local
    // array is gone.
    m_modules.emplace_back(AddRow(this, form, r.id, ui::Tr(r.german, r.english)), r.module);
  }
  // Kept out of m_modules because its text comes from a setting instead of a file version. Its
  // caption gets an id so that it can be hidden.
  m_lib3 = AddRow(this, form, IDC_LIB3_VERSION, ui::Tr("LIB3-Version:", "LIB3 version:"),
                  IDC_LIB3_LABEL);
  m_modules.emplace_back(AddRow(this, form, IDC_SERVICE_VERSION, "Vizazu3Service:"),
                         "Vizazu3Service.exe");

  // The product version in bold: the product's own text where it is set, else the provider's.
  m_boldFont = QFont("MS Sans Serif");
  // Lets Qt choose another sans serif font where "MS Sans Serif" is not installed.
  m_boldFont.setStyleHint(QFont::SansSerif);
  m_boldFont.setPixelSize(12);
  m_boldFont.setWeight(QFont::Bold);
  m_productVersion->setFont(m_boldFont);
}

BOOL CVersionInfoPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // A null store is resolved here and not in the constructor, so creating the page does not touch
  // the settings facade.
  revi3de::CZevoReg* store =
      m_pStore != nullptr ? m_pStore : revi3de_ui::CSettings::Instance().Store();
  CString product;
  store->ReadRegString("ITILVersion", product);
  if (product.empty()) product = revi3de_ui::CGenFuncs::GetFileVersion("Revi_3de.tsp");
  m_productVersion->setText(ui::FromAnsi(product));
  for (const auto& [label, module] : m_modules) {
    label->setText(ui::FromAnsi(revi3de_ui::CGenFuncs::GetFileVersion(module)));
  }
  const CString codec = store->m_settings.CSTA3_LIB;
  m_lib3->setText(ui::FromAnsi(codec));
  // An empty value label shows nothing by itself, so hiding the caption is enough to make the row
  // disappear.
  if (codec.empty()) GetDlgItem(IDC_LIB3_LABEL)->hide();
  return TRUE;
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent), m_edit(new QPlainTextEdit(this)) {
  ui::SetWindowModule(this, revi3de_ui::UiModule());
  setWindowTitle("Info");
  auto* layout = new QVBoxLayout(this);
  m_edit->setReadOnly(true);
  m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Matches a base unit of 6 by 13 pixels: 308 * 6 / 4 = 462 and 212 * 13 / 8 = 344.5, rounded up
  // to 345.
  m_edit->setMinimumSize(462, 345);  // 308 by 212 dialog units
  ui::SetControlId(m_edit, IDC_INFO_TEXT);
  layout->addWidget(m_edit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  layout->addLayout(buttons);
}

void CAboutDlg::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_INFO_TEXT, m_strInfo);
}

// Scans the format once and copies everything that is not a placeholder. The version 0x00018000
// becomes "00018000" and the ID part 0x046786EB becomes "046786eb". A ninth "%08x" would stay in
// the text as it is, since the values are used up.
QString CAboutDlg::FormatExtendedServices(const QString& format) {
  DWORD values[8];
  for (int i = 0; i < 4; ++i) {
    values[i] = kExtensionVersions[i];
    values[4 + i] = kExtensionIdParts[i];
  }
  // Each "%08x" in turn takes the next value, as eight lower-case hexadecimal digits.
  QString text;
  int next = 0;
  for (qsizetype i = 0; i < format.size();) {
    // Testing next first keeps the index inside values. Near the end of the text mid returns fewer
    // than four characters, which cannot match.
    if (next < 8 && format.mid(i, 4) == "%08x") {
      text += QString("%1").arg(values[next++], 8, 16, QChar('0'));
      i += 4;
    } else {
      text += format[i++];
    }
  }
  return text;
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  QString features, callCenter, extended;
  ui::LoadResString(revi3de_ui::UiModule(), revi3de_ui::IDS_INFO_FEATURES, features);
  ui::LoadResString(revi3de_ui::UiModule(), revi3de_ui::IDS_INFO_CALL_CENTER, callCenter);
  ui::LoadResString(revi3de_ui::UiModule(), revi3de_ui::IDS_INFO_EXTENDED, extended);
  QString text = features + callCenter + FormatExtendedServices(extended);
  // Runs after the texts are joined, so one pass converts the line breaks of all three.
  text.replace("\n", "\r\n");
  m_strInfo = ui::ToAnsi(text);
  // Passing false moves m_strInfo into the control, so the member has to be set before this call.
  UpdateData(false);
  return TRUE;
}

void CAboutDlg::OnOK() {
  UpdateData(true);
  CDialog::OnOK();
}

CProgressDialog::CProgressDialog(QWidget* parent)
    : CDialog(parent), m_progress(new QProgressBar(this)) {
  ui::SetWindowModule(this, revi3de_ui::UiModule());
  setWindowTitle("Vuzize TAPI 460 Service Provider");
  auto* layout = new QVBoxLayout(this);
  m_progress->setRange(0, 100);
  // A new QProgressBar stands before its first step, so the start value is set explicitly.
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setFixedSize(252, 15);  // 168 by 9 dialog units
  ui::SetControlId(m_progress, IDC_PROGRESS);
  layout->addWidget(m_progress);
  auto* status = new QLabel(this);
  ui::SetControlId(status, IDC_STATUS);
  layout->addWidget(status);
}

void CProgressDialog::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

BOOL CProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  QString text;
  ui::LoadResString(revi3de_ui::UiModule(), revi3de_ui::IDS_INITIALISING, text);
  m_strStatus = ui::ToAnsi(text);
  UpdateData(false);
  return TRUE;
}

// Takes a percentage from 0 to 100. QProgressBar ignores a value outside its range, so SetPos(150)
// leaves the bar where it was.
void CProgressDialog::SetPos(int position) { m_progress->setValue(position); }

// show returns at once, so the caller can carry on with the start-up and move the bar through
// SetPos.
void CProgressDialog::Create() { show(); }
