#pragma once
// Property sheets and pages as the class library has them: every page's controls are made with
// the sheet (as its dialog template stands), and the sheet takes the size of its largest page;
// a page is created (its fields filled) when it is first shown; leaving a page asks it to
// validate (kill-active); OK and Apply validate the active page and then apply every page
// created so far.
#include <functional>
#include <vector>

#include <QTabBar>
#include <QWidget>

#include "platform/ui/ui_dialog.h"

class QBoxLayout;
class QStackedWidget;
class QPushButton;

namespace ui {

inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int IDHELP = 9;

// What a tab control's subclass sees of the messages that reach the control first.
class ITabHook {
 public:
  virtual ~ITabHook() = default;
  // The set-selection message for tab t: the result (-1 refused), after the hook has selected
  // whatever it selects through CTabCtrl::DefSetCurSel.
  virtual int OnSetCurSel(int t) = 0;
  // A key-down: true when consumed.
  virtual bool OnKeyDown(int key) = 0;
  // A mouse press that would change the selection: true refuses it.
  virtual bool OnSelChanging(const QPoint& point) = 0;
  // Draws tab i (owner draw); false leaves it to the control.
  virtual bool DrawTab(QPainter& painter, int i, const QRect& rect, bool selected) = 0;
};

// The tab control of a sheet.
class CTabCtrl : public QTabBar {
 public:
  explicit CTabCtrl(QWidget* parent = nullptr);

  int GetItemCount() const { return count(); }
  int GetCurSel() const { return currentIndex(); }
  // The set-selection message: through the hook when one is attached. The previous selection,
  // or -1 when refused.
  int SetCurSel(int t);
  // The control's own handling of the set-selection message.
  int DefSetCurSel(int t);
  // The tab under a point, -1 for none.
  int HitTest(const QPoint& point) const { return tabAt(point); }

  void SetHook(ITabHook* hook) { m_hook = hook; update(); }
  ITabHook* Hook() const { return m_hook; }
  // What decides a mouse selection change without a hook (the sheet's kill-active).
  void SetCanChange(std::function<bool()> canChange) { m_canChange = std::move(canChange); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ITabHook* m_hook = nullptr;
  std::function<bool()> m_canChange;
};

class CPropertySheet;

class CPropertyPage : public QWidget {
 public:
  explicit CPropertyPage(const QString& caption);
  // A page belongs to its owner, not to the sheet: either may go first.
  ~CPropertyPage() override;

  const QString& Caption() const { return m_caption; }
  bool IsCreated() const { return m_created; }
  CPropertySheet* Sheet() const { return m_sheet; }

  // Marks the page modified: the sheet's Apply button is enabled.
  void SetModified(bool modified = true);
  bool IsModified() const { return m_modified; }

  bool UpdateData(bool saveAndValidate = true);
  bool NotificationsLocked() const { return m_lockNotify > 0; }
  QWidget* GetDlgItem(int id) const { return FindControl(this, id); }

  // Makes the page's controls and their layout, as its dialog template has them, with no data
  // in them: called for every page when the sheet is made, before any OnInitDialog.
  virtual void CreateControls() {}
  // Called when the page is first shown: fills its controls (and makes any that
  // CreateControls left to it).
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnSetActive() { return TRUE; }
  // Leaving the page: FALSE keeps it (its data failed validation).
  virtual BOOL OnKillActive() { return UpdateData(true) ? TRUE : FALSE; }
  // OK or Apply: FALSE keeps the sheet open on this page.
  virtual BOOL OnApply() {
    OnOK();
    return TRUE;
  }
  virtual void OnOK() { SetModified(false); }
  virtual void OnCancel() {}

 protected:
  virtual void DoDataExchange(CDataExchange*) {}
  bool event(QEvent* event) override;
  // A posted private message reached the page.
  virtual void OnMessage(CPostedMessage&) {}

 private:
  friend class CPropertySheet;
  void MakeControls();
  void Create();

  QString m_caption;
  bool m_controlsMade = false;
  bool m_created = false;
  bool m_modified = false;
  int m_lockNotify = 0;
  CPropertySheet* m_sheet = nullptr;
};

class CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int i) const { return m_pages.at(static_cast<size_t>(i)); }
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Selects page i as a click on its tab would, through the tab control's set-selection
  // message.
  bool SetActivePage(int i);
  CTabCtrl* GetTabControl() const { return m_tabs; }
  QPushButton* ApplyButton() const { return m_apply; }

  // The active page's kill-active: TRUE when it may be left.
  bool ActivePageKillActive();
  // OK and Apply: kill-active of the active page, then apply of every created page. False
  // keeps the sheet open.
  bool ApplyAll();
  void PageModified();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowPage(int i);
  // The size of the sheet with its largest page and its buttons.
  void FitLargestPage();
  // Tab goes from the tab strip through the page on display to the buttons below it, from left
  // to right: the buttons, made before the pages' controls, are put after them.
  void OrderTabStops();
  friend class CPropertyPage;
  void PageGone(CPropertyPage* page);

  std::vector<CPropertyPage*> m_pages;
  CTabCtrl* m_tabs;
  QStackedWidget* m_stack;
  QBoxLayout* m_buttonRow;
  QPushButton* m_apply;
  int m_startPage;
  int m_shown = -1;
  bool m_fitted = false;
};

}  // namespace ui
