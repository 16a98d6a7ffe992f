#pragma once
// The application object, the language of the texts, message boxes, the file dialogs and help:
// each process-wide facility sits behind an interface that tests replace.
#include <map>
#include <memory>
#include <string>

#include <QString>

#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class QMessageBox;
class QWidget;

using LANGID = WORD;
inline constexpr LANGID kLangGerman = 1031;
inline constexpr LANGID kLangEnglish = 1033;

namespace ui {

// Makes the Qt application object when the host has none (the telephony and Control Panel
// hosts know nothing of Qt), and installs the file-dialog presenter. Call before the first
// window. The object is made only where a platform can start (ui::StartablePlatform), and
// on that platform, so that Qt never ends the host for want of a display: false then, and no
// window may be made; a later call looks again. True once the application object exists.
bool EnsureApplication();

// The language the resources are chosen in.
class ILanguage {
 public:
  virtual ~ILanguage() = default;
  virtual LANGID UiLanguage() const = 0;
};
// German when the locale of the process (LC_ALL, LC_MESSAGES, LANG) is German, else English.
class CLocaleLanguage : public ILanguage {
 public:
  LANGID UiLanguage() const override;
};
// Installs the language of the process; null restores the locale's.
void SetLanguage(const ILanguage* language);
LANGID CurrentLanguage();
// The German or the English text, by the current language.
QString Tr(const char* german, const char* english);

// A string table: id to German and English text (UTF-8); the lookup falls back to the other
// language where a text exists in one only.
struct StringResource {
  UINT id;
  const char* german;
  const char* english;
};

// The resources of one module (the provider's UI, the applet), as the class library keeps them
// in the module's state: its string tables and its application name, the caption of the class
// library's prompts. Each module reads its texts through its own, as LoadString does with the
// module's instance handle, so no module's table changes the texts of another in the same
// process. Used from the UI thread only.
class CResourceModule {
 public:
  explicit CResourceModule(std::string appName) : m_appName(std::move(appName)) {}
  CResourceModule(const CResourceModule&) = delete;
  CResourceModule& operator=(const CResourceModule&) = delete;

  // Adds a table; an id the module has already keeps its first text.
  void AddStrings(const StringResource* table, size_t count);
  // False when the id is in none of the module's tables (the text is then empty).
  bool LoadString(UINT id, QString& text) const;

  const std::string& AppName() const { return m_appName; }
  void SetAppName(std::string name) { m_appName = std::move(name); }

 private:
  std::map<UINT, StringResource> m_strings;
  std::string m_appName;
};
bool LoadResString(const CResourceModule& module, UINT id, QString& text);

// The module a window belongs to: the nearest of the window and its parents that a module has
// claimed; null when none has.
void SetWindowModule(QWidget* window, CResourceModule& module);
CResourceModule* WindowModule(const QWidget* window);
// The caption of the class library's own boxes shown over a window: its module's application
// name, or the Qt application's name for a window of no module.
QString AppNameOf(const QWidget* window);

// Conversions between the class library's text (Windows-1252) and Qt's.
QString FromAnsi(const CString& text);
CString ToAnsi(const QString& text);

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // Shows text with caption and the buttons and icon of type; the button pressed (IDOK ...).
  virtual int Show(QWidget* parent, const QString& text, const QString& caption, UINT type) = 0;
};
// The Qt box that the message boxes show, not yet shown: its text, caption, icon and the
// buttons of type (the German button texts in German), each button's result as the property
// "result" of the button.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, UINT type);
// Null restores the Qt message boxes.
void SetMessageBoxes(IMessageBoxes* boxes);
// Without boxes installed and without an application object that can be made (no display), the
// box is not shown and the answer is the one that changes nothing, as for a box closed without
// a button: OK, No, Abort or Cancel.
int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type);

// Help: a fixed program is started with the address as its one argument, never through a
// shell. Open starts it and returns at once, true when it runs: the program (xdg-open, which
// may run the browser itself until it is closed) goes on by itself and is never waited for, so
// the window that asked for help keeps handling its input; only a program that cannot be run at
// all gives false.
class IHelpLauncher {
 public:
  virtual ~IHelpLauncher() = default;
  // The program that opens the pages, and whether it is there to be run.
  virtual std::string Program() const = 0;
  virtual bool Installed() const = 0;
  virtual bool Open(const std::string& url) = 0;
};
class CFixedLauncher : public IHelpLauncher {
 public:
  explicit CFixedLauncher(std::string program = "/usr/bin/xdg-open") : m_program(std::move(program)) {}
  std::string Program() const override { return m_program; }
  bool Installed() const override;
  bool Open(const std::string& url) override;

 private:
  std::string m_program;
};
void SetHelpLauncher(IHelpLauncher* launcher);
bool OpenHelp(const std::string& url);

// A help page: its file and the query that tells it the context and topic.
struct HelpPage {
  std::string file;
  std::string query;
  // "file://", the percent-encoded path, then the query.
  std::string Url() const;
};
// Opens a help page through the launcher. A missing page or launcher, or a launcher that fails,
// is told in a message box over parent (captioned with the application's name) that names
// what is missing; false then.
bool ShowHelp(QWidget* parent, const HelpPage& page);

// The filter of the class library ("All (*.*)|*.*|Text (*.txt)|*.TXT||") as Qt's name filters
// ("All (*.*);;Text (*.txt)"): the shown name keeps its own pattern list.
QString QtNameFilters(const CString& filter);

}  // namespace ui
