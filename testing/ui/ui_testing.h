#pragma once
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "platform/ui/ui_app.h"

class QWidget;

namespace zudazad::testing {

// The application object on the offscreen platform (QT_QPA_PLATFORM=offscreen unless set),
// with a fixed font so that text widths do not depend on the machine.
void EnsureOffscreenApplication();
// Delivers the events posted so far.
void DeliverPostedEvents();

class CFakeLanguage : public ui::ILanguage {
 public:
  explicit CFakeLanguage(LANGID language) : m_language(language) {}
  LANGID UiLanguage() const override { return m_language; }
  void Set(LANGID language) { m_language = language; }

 private:
  LANGID m_language;
};

// Installs a language for its lifetime.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(LANGID language) : m_fake(language) { ui::SetLanguage(&m_fake); }
  ~ScopedLanguage() { ui::SetLanguage(nullptr); }

 private:
  CFakeLanguage m_fake;
};

// Records every message box and answers with a fixed button.
class CFakeMessageBoxes : public ui::IMessageBoxes {
 public:
  struct Shown {
    QString text;
    QString caption;
    UINT type;
  };
  CFakeMessageBoxes() { ui::SetMessageBoxes(this); }
  ~CFakeMessageBoxes() override { ui::SetMessageBoxes(nullptr); }
  int Show(QWidget*, const QString& text, const QString& caption, UINT type) override {
    shown.push_back({text, caption, type});
    return answer;
  }
  std::vector<Shown> shown;
  int answer = 1;  // IDOK
};

// Records the pages it is asked to open; installed and succeeding unless told otherwise.
class CFakeHelpLauncher : public ui::IHelpLauncher {
 public:
  CFakeHelpLauncher() { ui::SetHelpLauncher(this); }
  ~CFakeHelpLauncher() override { ui::SetHelpLauncher(nullptr); }
  std::string Program() const override { return "/usr/bin/xdg-open"; }
  bool Installed() const override { return installed; }
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return opens;
  }
  std::vector<std::string> opened;
  bool installed = true;
  bool opens = true;
};

// Writes the help pages of both UIs (index.htm of every language and edition folder under the
// state root's "Help/Vuzize TAPI/"); false when one cannot be written.
bool InstallHelpPages();

// Mouse and keys as the user gives them.
void ClickAt(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
void TypeText(QWidget* widget, const QString& text);
// A click or a key as the window system delivers it: posted, taken when the event loop runs.
void PostClick(QWidget* widget, const QPoint& point);
void PostKey(QWidget* widget, int key, const QString& text);
// The user's click on the button with that control id in a window; false when there is none.
bool ClickButton(QWidget* window, int id);
// The user types an entry into a dialog as its first field has the focus: each text into the
// control that has the focus, Tab between them (Tab selects a field's preset, which the typing
// replaces), Return at the end. False when the dialog did not become the active window.
bool TypeEntry(QWidget* dialog, const std::vector<QString>& fields);
// Gives the window the size it takes by itself (as its pictures are drawn: its layout's size,
// at most two thirds of the screen), shows it and lays it out.
void ShowAtItsSize(QWidget* window);
// The static texts (and the texts of buttons and check boxes) of a window shown at its own size
// (ShowAtItsSize) that do not show their whole text in the rectangle its layout gave them
// (wider or, for wrapped texts, taller than it), each as its control id (or "-"), its text and
// both sizes; empty when every one fits.
std::vector<std::string> CutTexts(QWidget* window);
// The same for a window at the size it has on screen now (a sheet as the user opened it and
// then went to another page), without laying it out anew.
std::vector<std::string> CutTextsAsShown(QWidget* window);
// The stops that Tab visits in a window, in the order it visits them: along the window's focus
// chain from its first control, every control that takes the focus by Tab and is shown in the
// window (disabled ones too: they are stops once enabled). Each is named by its control id (the
// inner parts of a control, such as the fields of an address control, are that control), a
// sheet's tab strip "tabs", a stop without an id "?" and its class; a control that Tab reaches
// again after another is listed again.
std::vector<std::string> TabStops(QWidget* window);
// The user goes through a shown window without typing: it is made the active window, Tab goes
// from the control with the focus through every stop (TabStops) and back to it, then each list
// (combo box) on display is clicked into, on its edit field where it has one, and clicked out
// of with a click at `at` on `elsewhere`, a control that takes the focus (a list's open
// drop-down closes with that click). False when the window did not become the active window.
bool PassThrough(QWidget* window, QWidget* elsewhere, const QPoint& at);
// What the screen shows of a window: the platform's picture of it, as its last paint left it
// (a grab of the widget would paint it anew); rect in the window's coordinates, the whole
// window when empty.
QImage OnScreen(QWidget* window, const QRect& rect = QRect());
// Lays the window out, draws it offscreen and writes it as PNG; false when writing failed.
bool SavePng(QWidget* window, const std::string& path);

}  // namespace zudazad::testing
