/*
 * Joins a tab strip and a stack of pages into a dialog whose pages, tabs and stack widgets share
 * one index order. A change of the current tab signals ShowPage, which creates the page if needed
 * and records it in m_shown, the index that validation and applying work from. Pages are owned
 * elsewhere, so sheet and page each detach from the other on destruction. Code that changes tabs
 * as bookkeeping blocks the strip's signals, so that no page is shown by accident.
 */
#include "platform/ui/ui_sheet.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

namespace ui {

// The comma expression runs EnsureApplication before the QTabBar base is built, as Qt needs its
// application object before any widget.
CTabCtrl::CTabCtrl(QWidget* parent) : QTabBar((EnsureApplication(), parent)) {
  setExpanding(false);
  setDrawBase(true);
  setFocusPolicy(Qt::StrongFocus);
}

int CTabCtrl::SetCurSel(int t) {
  if (m_hook != nullptr) return m_hook->OnSetCurSel(t);
  return DefSetCurSel(t);
}

// Bypasses the hook, so a hook can call it without recursing. With tab 2 current, a call with 0
// selects tab 0 and returns 2; an index out of range changes nothing.
int CTabCtrl::DefSetCurSel(int t) {
  if (t < 0 || t >= count()) return -1;
  const int previous = currentIndex();
  setCurrentIndex(t);
  return previous;
}

void CTabCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  if (m_hook != nullptr) {
    if (m_hook->OnSelChanging(point)) return;
  } else if (tabAt(point) < 0 || (tabAt(point) != currentIndex() && m_canChange && !m_canChange())) {
    return;
  }
  QTabBar::mousePressEvent(event);
}

void CTabCtrl::keyPressEvent(QKeyEvent* event) {
  if (m_hook != nullptr && m_hook->OnKeyDown(event->key())) return;
  QTabBar::keyPressEvent(event);
}

// QTabBar could switch tabs on the wheel without asking m_canChange; ignoring the event passes it
// to the parent.
void CTabCtrl::wheelEvent(QWheelEvent* event) { event->ignore(); }

void CTabCtrl::paintEvent(QPaintEvent* event) {
  if (m_hook == nullptr) {
    QTabBar::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    // The style has drawn the tab's shape already; a hook that returns true replaces only the
    // label.
    if (!m_hook->DrawTab(painter, i, tabRect(i), i == currentIndex())) {
      painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
  }
}

CPropertyPage::CPropertyPage(const QString& caption)
    : QWidget((EnsureApplication(), nullptr)), m_caption(caption) {}

CPropertyPage::~CPropertyPage() {
  if (m_sheet != nullptr) m_sheet->PageGone(this);
}

void CPropertyPage::SetModified(bool modified) {
  m_modified = modified;
  if (m_sheet != nullptr) m_sheet->PageModified();
}

bool CPropertyPage::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  // A count instead of a flag keeps notifications locked through nested calls until the outermost
  // one ends.
  ++m_lockNotify;
  const bool ok = RunExchange([&] { DoDataExchange(&dx); });
  --m_lockNotify;
  return ok;
}

bool CPropertyPage::event(QEvent* e) {
  if (e->type() == CPostedMessage::EventType()) {
    OnMessage(static_cast<CPostedMessage&>(*e));
    return true;
  }
  return QWidget::event(e);
}

void CPropertyPage::MakeControls() {
  if (m_controlsMade) return;
  m_controlsMade = true;
  CreateControls();
}

// Controls must exist before OnInitDialog, and UpdateData(false) comes last so that the exchange
// sees whatever controls OnInitDialog added.
void CPropertyPage::Create() {
  if (m_created) return;
  MakeControls();
  m_created = true;
  OnInitDialog();
  UpdateData(false);
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int startPage)
    : CDialog(parent), m_tabs(new CTabCtrl(this)), m_stack(new QStackedWidget(this)),
      m_startPage(startPage) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(m_stack, 1);
  auto* buttons = new QHBoxLayout;
  m_buttonRow = buttons;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, QStringLiteral("OK"), true));
  buttons->addWidget(AddButton(IDCANCEL, Tr("Abbrechen", "Cancel")));
  m_apply = AddButton(ID_APPLY_NOW, Tr("Ü&bernehmen", "&Apply"));
  m_apply->setEnabled(false);
  buttons->addWidget(m_apply);
  layout->addLayout(buttons);
  m_tabs->SetCanChange([this] { return ActivePageKillActive(); });
  QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { ShowPage(i); });
}

CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* page : m_pages) {
    // Clearing m_sheet keeps a page's later destructor from calling back into this sheet; dropping
    // the parent keeps Qt from deleting the page along with the stack.
    page->m_sheet = nullptr;
    page->setParent(nullptr);
  }
}

void CPropertySheet::PageGone(CPropertyPage* page) {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it == m_pages.end()) return;
  const int index = static_cast<int>(it - m_pages.begin());
  m_pages.erase(it);
  QSignalBlocker block(m_tabs);
  m_tabs->removeTab(index);
  if (m_shown == index) m_shown = -1;
  // Pages behind the removed one move down: with page 2 shown, removing page 0 leaves m_shown at
  // 1.
  if (m_shown > index) --m_shown;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
  m_stack->addWidget(page);
  // The first tab added becomes current by itself; unblocked, that would create its page before
  // the sheet's OnInitDialog.
  QSignalBlocker block(m_tabs);
  m_tabs->addTab(page->Caption());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  return m_shown >= 0 ? m_pages[static_cast<size_t>(m_shown)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const { return m_shown; }

bool CPropertySheet::SetActivePage(int i) {
  if (i < 0 || i >= GetPageCount()) return false;
  if (i == m_shown) return true;
  // With a hook attached, the decision to leave the page is left to the hook's OnSetCurSel.
  if (m_tabs->Hook() == nullptr && m_shown >= 0 && !ActivePageKillActive()) return false;
  // SetCurSel also returns -1 when no tab was current before, so the resulting selection is
  // checked too.
  return m_tabs->SetCurSel(i) != -1 || m_tabs->GetCurSel() == i;
}

bool CPropertySheet::ActivePageKillActive() {
  CPropertyPage* page = GetActivePage();
  return page == nullptr || page->OnKillActive();
}

// Pages never created are skipped, as their fields were never filled. The first page that refuses
// stops the loop and is brought forward; pages before it have already been applied.
bool CPropertySheet::ApplyAll() {
  if (!ActivePageKillActive()) return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    if (page->IsCreated() && !page->OnApply()) {
      SetActivePage(static_cast<int>(i));
      return false;
    }
  }
  m_apply->setEnabled(false);
  return true;
}

void CPropertySheet::PageModified() {
  bool any = false;
  // Looks at every page, so clearing one page's mark leaves Apply enabled while another is still
  // modified.
  for (CPropertyPage* page : m_pages) any = any || page->IsModified();
  m_apply->setEnabled(any);
}

BOOL CPropertySheet::OnInitDialog() {
  // Every page's controls are there before the first page is filled, so that the sheet can
  // take the size of its largest one.
  for (CPropertyPage* page : m_pages) page->MakeControls();
  const int start = m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0;
  if (GetPageCount() > 0) {
    {
      // Tab 0 may already be current, in which case no signal would come. Blocking it and calling
      // ShowPage directly shows the start page once in either case.
      QSignalBlocker block(m_tabs);
      m_tabs->DefSetCurSel(start);
    }
    ShowPage(start);
  }
  return TRUE;
}

void CPropertySheet::OnOK() {
  if (ApplyAll()) EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages)
    if (page->IsCreated()) page->OnCancel();
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnCommand(int id) {
  if (id == ID_APPLY_NOW) ApplyAll();
}

void CPropertySheet::ShowPage(int i) {
  if (i < 0 || i >= GetPageCount() || i == m_shown) return;
  CPropertyPage* page = m_pages[static_cast<size_t>(i)];
  // Runs before m_shown changes, so during the page's OnInitDialog GetActivePage still returns the
  // previous page. The tab order is redone afterwards because that call may have made controls.
  page->Create();
  OrderTabStops();
  m_shown = i;
  m_stack->setCurrentWidget(page);
  page->OnSetActive();
}

void CPropertySheet::showEvent(QShowEvent* event) {
  CDialog::showEvent(event);
  // The sheet's own start-up may have added buttons.
  OrderTabStops();
  FitLargestPage();
}

void CPropertySheet::FitLargestPage() {
  if (m_fitted) return;
  m_fitted = true;
  // The window took its size before its start-up made the pages' controls. The stack's size
  // is that of its largest page, shown or not.
  ensurePolished();
  if (layout() != nullptr) layout()->activate();
  // Only grows the window: 400x300 with a hint of 350x420 becomes 400x420.
  resize(size().expandedTo(sizeHint()));
}

// The focus chain is circular, so the widget before the sheet is the last one. Moving each button
// in turn behind the last focusable widget turns tabs, OK, Cancel, Apply, edit into tabs, edit,
// OK, Cancel, Apply. Repeating it gives the same order, so it can run after every change.
void CPropertySheet::OrderTabStops() {
  for (int i = 0; i < m_buttonRow->count(); ++i) {
    QWidget* button = m_buttonRow->itemAt(i)->widget();
    // The row's stretch is an item without a widget.
    if (button == nullptr || button->focusPolicy() == Qt::NoFocus) continue;
    QWidget* last = previousInFocusChain();
    while (last != this && last->focusPolicy() == Qt::NoFocus) last = last->previousInFocusChain();
    if (last != this && last != button) QWidget::setTabOrder(last, button);
  }
}

}  // namespace ui
