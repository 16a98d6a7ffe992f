// The window side of CTabCtrlEx: it attaches the decisions to a sheet's tab bar and draws the
// tabs itself, disabled ones greyed.
#include <QPainter>

#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_sheet.h"

namespace {

// Stands between a tab bar and its CTabCtrlEx in both directions. As the bar's hook it turns Qt
// keys and mouse points into questions to the owner; as the owner's ITabWindow it carries queries,
// selections and repaints back to the bar. SubclassTab ties the three together: the owner holds
// this object, which itself only borrows its two pointers.
class CTabWindow : public ITabWindow, public ui::ITabHook {
 public:
  CTabWindow(CTabCtrlEx* owner, ui::CTabCtrl* tabs) : m_owner(owner), m_tabs(tabs) {}
  ~CTabWindow() override {
    // Unhooks only itself: a hook set later by another window stays in place.
    if (m_tabs != nullptr && m_tabs->Hook() == this) m_tabs->SetHook(nullptr);
  }

  // ITabWindow
  int GetItemCount() const override { return m_tabs->GetItemCount(); }
  int GetCurSel() const override { return m_tabs->GetCurSel(); }
  int DefSetCurSel(int tab) override { return m_tabs->DefSetCurSel(tab); }
  void RepaintTab(int tab) override { m_tabs->update(m_tabs->tabRect(tab)); }
  bool ParentIsSheet() const override { return Sheet() != nullptr; }
  bool KillActive() override {
    ui::CPropertySheet* sheet = Sheet();
    // Without a parent sheet there is no page to ask, so the change counts as valid.
    return sheet == nullptr || sheet->ActivePageKillActive();
  }
  // The sheet follows the tab bar's selection itself.
  void NotifySelChange() override {}

  // ui::ITabHook
  int OnSetCurSel(int t) override { return m_owner->OnSetCurSel(t); }
  bool OnKeyDown(int key) override {
    switch (key) {
      case Qt::Key_Left: return m_owner->OnKeyDown(VK_LEFT);
      case Qt::Key_Up: return m_owner->OnKeyDown(VK_UP);
      case Qt::Key_Right: return m_owner->OnKeyDown(VK_RIGHT);
      case Qt::Key_Down: return m_owner->OnKeyDown(VK_DOWN);
      default: return false;
    }
  }
  bool OnSelChanging(const QPoint& point) override {
    return m_owner->OnSelChanging(m_tabs->HitTest(point));
  }
  bool DrawTab(QPainter& painter, int i, const QRect& rect, bool selected) override {
    const QPalette& pal = m_tabs->palette();
    painter.save();
    painter.fillRect(rect.adjusted(2, 2, -2, 0), pal.color(QPalette::Window));
    QRect text = selected ? rect.adjusted(7, 0, 0, 0) : rect.adjusted(4, 2, 0, 0);
    const QIcon icon = m_tabs->tabIcon(i);
    const bool enabled = m_owner->IsTabEnabled(i) != FALSE;
    if (!icon.isNull()) {
      const QSize size = m_tabs->iconSize();
      // With a tab at (10, 0) and a 16 pixel icon, an unselected tab has its icon at (14, 2) and
      // its label from x = 32; a selected one has them at (17, 3) and 35.
      const QPoint at = text.topLeft() + QPoint(0, selected ? 3 : 0);
      painter.drawPixmap(at, icon.pixmap(size, enabled ? QIcon::Normal : QIcon::Disabled));
      text.setLeft(text.left() + size.width() + 2);
    }
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (enabled) {
      painter.setPen(pal.color(QPalette::ButtonText));
    } else {
      // The light copy, one pixel right and down, must come first so that the grey text lies over
      // it and looks engraved.
      painter.setPen(pal.color(QPalette::Light));
      painter.drawText(text.translated(1, 1), flags, m_tabs->tabText(i));
      painter.setPen(pal.color(QPalette::Disabled, QPalette::Text));
    }
    painter.drawText(text, flags, m_tabs->tabText(i));
    painter.restore();
    return true;
  }

 private:
  ui::CPropertySheet* Sheet() const {
    return dynamic_cast<ui::CPropertySheet*>(m_tabs->parentWidget());
  }

  CTabCtrlEx* m_owner;
  ui::CTabCtrl* m_tabs;
};

}  // namespace

BOOL CTabCtrlEx::Install(ui::CPropertySheet* sheet) {
  return sheet != nullptr ? SubclassTab(sheet->GetTabControl()) : FALSE;
}

BOOL CTabCtrlEx::SubclassTab(ui::CTabCtrl* tabs) {
  if (tabs == nullptr) return FALSE;
  if (m_ownWindow != nullptr && tabs->Hook() != nullptr) return TRUE;
  auto window = std::make_unique<CTabWindow>(this, tabs);
  tabs->SetHook(window.get());
  m_pWnd = window.get();
  // This destroys any earlier window. It comes after SetHook, so an earlier window on the same bar
  // finds the new hook there and leaves it alone.
  m_ownWindow = std::move(window);
  return TRUE;
}
