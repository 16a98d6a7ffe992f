/*
 * Shows group and agent counts read from a COM server and edits two option flags of the store. The
 * load button asks for consent, runs Refresh once and, if that succeeds, starts a timer whose
 * ticks run Refresh again through OnTimer. Refresh calls QueryAcdServer and, when the server
 * reports no TAPI connection, ProbeTapi for a status text. The options take a separate path:
 * OnInitDialog copies them from the store to the members and controls, and OnApply copies them
 * back. The timer identifier in m_nTimer links OnLoadData to the destructor, which stops the
 * timer.
 */
#include "TSP/Revi_3de_UI/acd_page.h"

#include <algorithm>
#include <cstdio>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/modules.h"
#include "platform/tapi/tapi.h"

namespace revi3de_ui {
namespace {

// lineInitialize takes a callback address. The probe opens no line and shuts down at once, so the
// messages are dropped.
void IgnoreLineMessage(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

}  // namespace

HRESULT QueryAcdServer(AcdFigures& figures) {
  // A failure here is not returned, because a thread already set up with another threading model
  // can still use COM. S_FALSE, meaning already initialised, counts as success and has to be
  // balanced, hence the SUCCEEDED test before CoUninitialize.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAcdServer* server = nullptr;
  // Our COM layer has in-process servers only, which are created for the interface directly.
  HRESULT result = CoCreateInstance(CLSID_AcdServer, nullptr, CLSCTX_ALL, IID_IAcdServer,
                                    reinterpret_cast<void**>(&server));
  if (SUCCEEDED(result) && server == nullptr) result = E_NOINTERFACE;
  if (SUCCEEDED(result)) {
    // The counts go into locals first, so figures changes only once both have been read and never
    // holds a new group count beside an old agent count.
    LONG groups = 0;
    LONG agents = 0;
    result = server->GetGroupCount(&groups);
    if (SUCCEEDED(result)) result = server->GetAgentCount(&agents);
    if (SUCCEEDED(result)) {
      figures.groups = groups;
      figures.agents = agents;
      // Set before the TAPI query, so a failure of that last call still leaves usable counts for
      // Refresh to show.
      figures.countsRead = true;
      LONG established = 0;
      result = server->GetTapiEstablished(&established);
      if (SUCCEEDED(result)) figures.tapiEstablished = established;
    }
    // The interface is released on success and failure alike, and before CoUninitialize ends COM
    // for this thread.
    server->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

// The status line's text when lineInitialize refuses: the result in eight hexadecimal digits.
constexpr const char* kTapiRefused = "Tapi not established. lineInitialize returns 0x%08x";

// The width of the status line's longest text: the refused result with the widest digits.
int LongestStatusWidth(const QFontMetrics& metrics) {
  int digit = 0;
  for (QChar c : QStringLiteral("0123456789abcdef"))
    digit = std::max(digit, metrics.horizontalAdvance(c));
  // The text up to '%' is measured as it stands and eight times the widest digit is added, because
  // digits may differ in width in a proportional font. With a widest digit of 7 pixels that adds
  // 56.
  const QString text = QString::fromLatin1(kTapiRefused);
  return metrics.horizontalAdvance(text.left(text.indexOf('%'))) + 8 * digit;
}

bool ProbeTapi(CString& status) {
  // The library is loaded at run time, so the page also works where it or its entry point is
  // absent.
  HMODULE tapi = LoadLibraryA("tapi32.dll");
  if (tapi == nullptr) return false;
  auto initialize = reinterpret_cast<PFN_lineInitialize>(GetProcAddress(tapi, "lineInitialize"));
  if (initialize == nullptr) {
    FreeLibrary(tapi);
    return false;
  }
  HLINEAPP app = nullptr;
  DWORD devices = 0;
  const LONG result = initialize(&app, platform::ThisModule(), &IgnoreLineMessage, nullptr, &devices);
  if (result != 0) {
    char text[80];
    // The cast makes a negative result print as its bit pattern: -2147483647 becomes 0x80000001.
    // The finished text has 55 characters plus the terminator, which fits the 80 bytes.
    std::snprintf(text, sizeof text, kTapiRefused, static_cast<unsigned>(result));
    status = text;
  } else {
    status = "Tapi not established.";
  }
  // The shutdown has to run before FreeLibrary, since its code lives in that library.
  if (auto shutdown = reinterpret_cast<PFN_lineShutdown>(GetProcAddress(tapi, "lineShutdown")))
    shutdown(app);
  FreeLibrary(tapi);
  return true;
}

// The page's own timer: a Qt timer of the page, whose events reach OnTimer.
class CDaviUIPage::COwnTimer : public IRefreshTimer {
 public:
  explicit COwnTimer(CDaviUIPage* page) : m_page(page) {}
  UINT_PTR SetTimer(UINT_PTR /*id*/, UINT milliseconds) override {
    // Qt hands out a new identifier for each start, so the old timer is stopped first; otherwise
    // two would tick after a second press of the load button. The requested id is ignored, and
    // callers must keep the returned one.
    if (m_running != 0) m_page->killTimer(m_running);
    m_running = m_page->startTimer(static_cast<int>(milliseconds));
    return static_cast<UINT_PTR>(m_running);
  }
  void KillTimer(UINT_PTR id) override {
    m_page->killTimer(static_cast<int>(id));
    if (static_cast<int>(id) == m_running) m_running = 0;
  }

 private:
  CDaviUIPage* m_page;
  int m_running = 0;
};

CDaviUIPage::CDaviUIPage(CSettings* settings, IRefreshTimer* timer)
    : CPropertyPage("ACD"), m_pSettings(settings != nullptr ? settings : &CSettings::Instance()) {
  ui::SetWindowModule(this, UiModule());
  // A timer passed in is not owned and must outlive the page, because the destructor may still
  // call it. The page's own timer is held by m_ownTimer, with m_pTimer pointing to it.
  if (timer == nullptr) {
    m_ownTimer = std::make_unique<COwnTimer>(this);
    timer = m_ownTimer.get();
  }
  m_pTimer = timer;
}

CDaviUIPage::~CDaviUIPage() {
  // The timer is stopped in the destructor's body, while m_ownTimer and the QObject base that
  // killTimer needs still exist.
  if (m_nTimer != 0) m_pTimer->KillTimer(m_nTimer);
}

void CDaviUIPage::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  auto* info = new QGroupBox("Information", this);
  outer->addWidget(info);
  auto* grid = new QGridLayout(info);
  // The status line takes the group's whole width, and the page keeps room for its longest
  // text, which only comes once the page is shown.
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(new QLabel("Status:", info));
  m_status = new QLabel(info);
  ui::SetControlId(m_status, IDC_STATUS);
  // The status stays greyed until a Refresh succeeds, which enables it.
  m_status->setEnabled(false);
  m_status->setMinimumWidth(LongestStatusWidth(m_status->fontMetrics()));
  statusRow->addWidget(m_status, 1);
  grid->addLayout(statusRow, 0, 0, 1, 3);
  const auto counter = [&](int id, const QString& title, int column) {
    auto* box = new QGroupBox(title, info);
    auto* layout = new QVBoxLayout(box);
    auto* edit = new QLineEdit(box);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    ui::SetControlId(edit, id);
    layout->addWidget(edit);
    grid->addWidget(box, 1, column);
    return edit;
  };
  m_groups = counter(IDC_GROUPS, ui::Tr("Anzahl ACD Gruppen", "Amount of ACD Groups"), 0);
  m_agents = counter(IDC_AGENTS, ui::Tr("Anzahl Agenten", "Amount of Agents"), 1);
  auto* load = new QPushButton(ui::Tr("&Daten laden", "&Load data"), info);
  ui::SetControlId(load, IDC_LOAD);
  grid->addWidget(load, 1, 2, Qt::AlignBottom);
  QObject::connect(load, &QPushButton::clicked, this, [this] { OnLoadData(); });

  auto* settings = new QGroupBox(ui::Tr("Einstellungen", "Settings"), this);
  outer->addWidget(settings);
  outer->addStretch(1);
  auto* options = new QVBoxLayout(settings);
  auto* busy = new QCheckBox(ui::Tr("&ACD Busy signalisieren", "&Signal ACD Busy"), settings);
  ui::SetControlId(busy, IDC_ACD_BUSY);
  options->addWidget(busy);
  auto* takeOver = new QCheckBox(
      ui::Tr("A&nrufverteilung übernehmen", "&Take control over call distribution"), settings);
  ui::SetControlId(takeOver, IDC_TAKE_OVER);
  // This option is neither shown nor usable, but the control exists because DoDataExchange
  // addresses it by id. It carries the store's flag from OnInitDialog through to OnApply
  // unchanged.
  takeOver->setEnabled(false);
  takeOver->hide();
  options->addWidget(takeOver);
  // Qt emits clicked for user action and not for setChecked, so filling the page from the store
  // does not mark it modified.
  QObject::connect(busy, &QCheckBox::clicked, this, [this] { MarkModified(); });
  QObject::connect(takeOver, &QCheckBox::clicked, this, [this] { MarkModified(); });
  // Room for the counters beside each other, and never less than the controls need.
  outer->addStrut(480);
}

BOOL CDaviUIPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  revi3de::CZevoReg* store = m_pSettings->Store();
  m_bAcdBusy = store->m_bACDSignal ? 1 : 0;
  m_bTakeOver = store->m_bACDFunction ? 1 : 0;
  // This also puts the initial text of m_strStatus into the label.
  UpdateData(false);
  return TRUE;
}

void CDaviUIPage::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Check(pDX, IDC_ACD_BUSY, m_bAcdBusy);
  ui::DDX_Check(pDX, IDC_TAKE_OVER, m_bTakeOver);
  ui::DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

BOOL CDaviUIPage::OnApply() {
  UpdateData(true);
  revi3de::CZevoReg* store = m_pSettings->Store();
  store->m_bACDSignal = m_bAcdBusy != 0 ? TRUE : FALSE;
  store->m_bACDFunction = m_bTakeOver != 0 ? TRUE : FALSE;
  return CPropertyPage::OnApply();
}

void CDaviUIPage::MarkModified() {
  SetModified(true);
  m_pSettings->m_bModified = TRUE;
}

HRESULT CDaviUIPage::Refresh() {
  AcdFigures figures;
  const HRESULT result = QueryAcdServer(figures);
  // Tested before the result, because the counts may be valid although the call failed: with 3
  // groups and 12 agents read and the TAPI query refused, 3 and 12 are shown and the error is
  // returned.
  if (figures.countsRead) {
    m_groups->setText(QString::number(figures.groups));
    m_agents->setText(QString::number(figures.agents));
  }
  if (FAILED(result)) return result;
  m_status->setEnabled(true);
  // Only the status text is written back: the options keep what the user ticked since.
  if (figures.tapiEstablished == 0 && ProbeTapi(m_strStatus)) m_status->setText(ui::FromAnsi(m_strStatus));
  return result;
}

void CDaviUIPage::OnLoadData() {
  if (ui::MessageBox(this, UiString(IDS_ACD_START_SERVICE), kMessageCaption,
                     ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return;
  }
  bool failed = FAILED(Refresh());
  if (!failed) {
    // The timer starts only after a first successful read. An identifier of 0 means it did not
    // start, and the user then gets the same message as for a failed read.
    m_nTimer = m_pTimer->SetTimer(kRefreshTimer, kRefreshMs);
    failed = m_nTimer == 0;
  }
  if (failed) ui::MessageBox(this, UiString(IDS_ACD_SERVICE_INACTIVE), kMessageCaption, ui::MB_OK);
}

void CDaviUIPage::OnTimer(UINT_PTR /*id*/) {
  // A refresh that fails keeps the figures shown; the next period tries again.
  Refresh();
}

// COwnTimer starts its timer on the page object, so Qt delivers the ticks here.
void CDaviUIPage::timerEvent(QTimerEvent* event) { OnTimer(static_cast<UINT_PTR>(event->timerId())); }

}  // namespace revi3de_ui
