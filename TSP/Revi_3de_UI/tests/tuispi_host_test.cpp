// The UI module as the telephony service drives it: the TAPI host loads the provider (System 3
// from a configuration database, one node on the simulated PBX) and the UI module it names,
// calls the UI's entry points with the callback that reaches the provider, and serves the UI's
// TAPI client functions over the provider. The message boxes are scripted and the help launcher
// is a fake.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <functional>

#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"
#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/tuispi.h"
#include "controls/dlg_enter_ip.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/modules.h"
#include "testing/tapihost/provider_list.h"
#include "testing/tapihost/tuispi_host.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui {
namespace {

using config_host::ConfigChangeThroughHost;
using config_host::kLineBase;
using zudazad::testing::HostedClientLibrary;
using zudazad::testing::TapiEvent;
using zudazad::testing::UiModule;
using namespace std::chrono_literals;

constexpr DWORD kProviderID = 3;
constexpr DWORD kBlockSize = 279772;

// Message boxes answered in turn from a list, then with OK.
class ScriptedBoxes : public zudazad::testing::CFakeMessageBoxes {
 public:
  int Show(QWidget* parent, const QString& text, const QString& caption, UINT type) override {
    CFakeMessageBoxes::Show(parent, text, caption, type);
    if (answers.empty()) return IDOK;
    const int next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
  std::vector<int> answers;
};

// Acts on each modal window as it opens: the address of this PC is answered with the loopback
// address (this machine has no other), every other window goes to `act`, which closes it.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  std::vector<std::string> seen;

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_) return;
    last_ = modal;
    if (auto* ip = dynamic_cast<CDlgEnterIP*>(modal)) {
      seen.push_back("address");
      ip->Address()->SetAddress(0x7F000001);
      static_cast<QPushButton*>(ip->GetDlgItem(IDOK))->click();
      return;
    }
    seen.push_back(dynamic_cast<CMainSheet*>(modal) != nullptr   ? "sheet"
                   : dynamic_cast<CDlgMain0L*>(modal) != nullptr ? "single dialog"
                                                                 : "other");
    act_(modal);
    if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
  }

  std::function<void(QWidget*)> act_;
  QTimer timer_;
  QPointer<QWidget> last_;
};

void Press(QWidget* window, int id) {
  auto* button = qobject_cast<QPushButton*>(ui::FindControl(window, id));
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// A version as the UIs show it: "1.0.7.3" as "1, 0, 7, 3".
std::string VersionShown(const std::string& version) {
  return QString::fromStdString(version).replace(".", ", ").toStdString();
}

// The text of a label of a page or dialog.
std::string LabelText(QWidget& window, int id) {
  auto* label = qobject_cast<QLabel*>(ui::FindControl(&window, id));
  return label != nullptr ? label->text().toStdString() : "(no label)";
}

QStringList Tabs(CMainSheet& sheet) {
  QStringList tabs;
  for (int i = 0; i < sheet.GetPageCount(); ++i) tabs << sheet.GetPage(i)->Caption();
  return tabs;
}

class UiThroughHost : public ConfigChangeThroughHost {
 protected:
  void SetUp() override {
    ConfigChangeThroughHost::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    zudazad::testing::EnsureOffscreenApplication();
    language_ = std::make_unique<zudazad::testing::ScopedLanguage>(kLangEnglish);
    // The UI module as the host finds it by the provider's name, with this process's fakes.
    platform::RegisterBuiltinModule(
        kUiModuleName,
        {{"TUISPI_lineConfigDialog", reinterpret_cast<FARPROC>(&LineConfigDialog)},
         {"TUISPI_lineConfigDialogEdit", reinterpret_cast<FARPROC>(&LineConfigDialogEdit)},
         {"TUISPI_phoneConfigDialog", reinterpret_cast<FARPROC>(&PhoneConfigDialog)},
         {"TUISPI_providerConfig", reinterpret_cast<FARPROC>(&ProviderConfig)},
         {"TUISPI_providerGenericDialog", reinterpret_cast<FARPROC>(&ProviderGenericDialog)},
         {"TUISPI_providerGenericDialogData",
          reinterpret_cast<FARPROC>(&ProviderGenericDialogData)},
         {"TUISPI_providerInstall", reinterpret_cast<FARPROC>(&ProviderInstallEntry)},
         {"TUISPI_providerRemove", reinterpret_cast<FARPROC>(&ProviderRemove)}});
    client_ = std::make_unique<HostedClientLibrary>();
    ui_ = std::make_unique<UiModule>(*host_);
    ASSERT_TRUE(ui_->Loaded()) << ui_->LoadError();
    EXPECT_EQ(kUiModuleName, ui_->Name());
  }
  void TearDown() override {
    ui_.reset();
    client_.reset();
    platform::UnregisterBuiltinModule(kUiModuleName);
    language_.reset();
    ConfigChangeThroughHost::TearDown();
  }

  std::vector<QString> Shown() const {
    std::vector<QString> texts;
    for (const auto& box : boxes_.shown) texts.push_back(box.text);
    return texts;
  }

  std::unique_ptr<zudazad::testing::ScopedLanguage> language_;
  ScriptedBoxes boxes_;
  zudazad::testing::CFakeHelpLauncher help_;
  std::unique_ptr<HostedClientLibrary> client_;
  std::unique_ptr<UiModule> ui_;
};

// A new user opens the configuration of an open line: the sheet shows only its Linedevices
// and Version pages, on that line; Help opens the page's topic; the name is changed and OK
// saves it, and the provider receives the block for the line's device and renames it.
TEST_F(UiThroughHost, TheConfigurationOfAnOpenLineAsANewUserTriesIt) {
  Start(2);
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  const std::size_t before = host_->EventCount();
  boxes_.answers = {ui::IDYES};
  QStringList tabs;
  int rows = -1;
  ModalDriver driver([&](QWidget* modal) {
    auto* sheet = dynamic_cast<CMainSheet*>(modal);
    ASSERT_NE(sheet, nullptr);
    tabs = Tabs(*sheet);
    CExtList& grid = sheet->Lines().Grid();
    rows = grid.GetItemCount();
    ASSERT_EQ(1, rows);
    EXPECT_EQ("3101", grid.ItemInfoOf(grid.TreeItemAt(0))->GetLabelText());
    Press(sheet, CMainSheet::ID_HELP);
    grid.OnEndLabelEdit(0, 1, "Anna Berg");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(0, ui_->LineConfigDialog(kLineBase, nullptr, u"tapi/line"));
  EXPECT_EQ((std::vector<std::string>{"address", "sheet"}), driver.seen);
  EXPECT_EQ(QStringList({"Linedevices", "Version"}), tabs);
  EXPECT_EQ((std::vector<QString>{"Save values in the database?"}), Shown());
  ASSERT_EQ(1u, help_.opened.size());
  EXPECT_NE(std::string::npos,
            help_.opened[0].find("/Help/Vuzize%20TAPI/EN/460MN/index.htm?single=true&context="
                                 "tapi460multinode&topic=IDD_TSPUI_PAGE2"))
      << help_.opened[0];
  const auto handed = host_->HandOvers();
  ASSERT_EQ(1u, handed.size());
  EXPECT_EQ(kLineBase, handed[0].object_id);
  EXPECT_EQ(TUISPIDLL_OBJECT_LINEID, handed[0].object_type);
  EXPECT_EQ(kBlockSize, handed[0].size);
  EXPECT_EQ(0, handed[0].result);
  EXPECT_TRUE(host_->WaitFor([&](const TapiEvent& e) {
    return e.kind == TapiEvent::Kind::kLine && e.htLine == line.htLine &&
           e.message == LINE_LINEDEVSTATE && e.param1 == LINEDEVSTATE_CAPSCHANGE;
  }, 5s, before).has_value());
  EXPECT_EQ(0, HostedClientLibrary::OpenApplications());
  host_->CloseLine(line.hdLine);
}

// The provider's configuration: every page. The General page takes the stored system at its
// start-up, which is no change: OK with nothing changed asks nothing and saves nothing in the
// sheet, and the entry point saves once without asking, handing the block over for the
// provider. The
// Version page shows the versions of the UI module and of the link server, read from the
// built files under the names they are installed by.
TEST_F(UiThroughHost, TheProviderConfigurationSavesForTheProvider) {
  Start(2);
  QStringList tabs;
  std::string uiVersion, linkVersion;
  ModalDriver driver([&](QWidget* modal) {
    auto* sheet = dynamic_cast<CMainSheet*>(modal);
    ASSERT_NE(sheet, nullptr);
    tabs = Tabs(*sheet);
    ASSERT_TRUE(sheet->SetActivePage(sheet->GetPageCount() - 1));
    uiVersion = LabelText(sheet->Version(), CVersionInfoPage::IDC_UI_VERSION);
    linkVersion = LabelText(sheet->Version(), CVersionInfoPage::IDC_ASN1_VERSION);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(0, ui_->ProviderConfig(nullptr, kProviderID));
  EXPECT_EQ(QStringList({"General", "Advanced", "ACD", "Assignment", "Linedevices", "Version"}),
            tabs);
  EXPECT_EQ(VersionShown(UI_FILE_VERSION), uiVersion);
  EXPECT_EQ(VersionShown(ASN1_FILE_VERSION), linkVersion);
  EXPECT_EQ(std::vector<QString>{}, Shown());
  const auto handed = host_->HandOvers();
  ASSERT_EQ(1u, handed.size());
  for (const auto& h : handed) {
    EXPECT_EQ(kProviderID, h.object_id);
    EXPECT_EQ(TUISPIDLL_OBJECT_PROVIDERID, h.object_type);
    EXPECT_EQ(0, h.result);
  }
}

// The provider's own records of a short and a long call number open the configuration of
// their lines (all pages) and give back the 54-octet record.
TEST_F(UiThroughHost, TheProvidersOwnRecordsOfShortAndLongNumbersOpenTheirConfiguration) {
  AddStation("123", "Kurz");
  AddStation("1234567", "Lang");
  Start(4);
  for (const char* number : {"123", "1234567"}) {
    SCOPED_TRACE(number);
    DWORD device = 0;
    std::vector<unsigned char> record;
    for (DWORD d = kLineBase; d < kLineBase + 4; ++d) {
      const auto filled = host_->GetDevConfig(d, u"tapi/line", 200);
      ASSERT_EQ(0, filled.result);
      const auto& header = filled.As<VARSTRING>();
      const char* text = reinterpret_cast<const char*>(filled.bytes.data()) + header.dwStringOffset;
      if (std::string(text) == number) {
        device = d;
        record.assign(filled.bytes.begin() + header.dwStringOffset,
                      filled.bytes.begin() + header.dwStringOffset + header.dwStringSize);
      }
    }
    ASSERT_NE(0u, device);
    EXPECT_EQ(std::strlen(number) < 7 ? 48u : 54u, record.size());
    int pages = 0;
    ModalDriver driver([&](QWidget* modal) {
      auto* sheet = dynamic_cast<CMainSheet*>(modal);
      ASSERT_NE(sheet, nullptr);
      pages = sheet->GetPageCount();
    });
    std::vector<unsigned char> out(100);
    auto* varstring = reinterpret_cast<VARSTRING*>(out.data());
    varstring->dwTotalSize = 100;
    EXPECT_EQ(0, ui_->LineConfigDialogEdit(device, nullptr, u"tapi/line", record.data(),
                                           static_cast<DWORD>(record.size()), varstring));
    EXPECT_EQ(6, pages);
    EXPECT_EQ(78u, varstring->dwNeededSize);
    EXPECT_EQ(78u, varstring->dwUsedSize);
    EXPECT_EQ(54u, varstring->dwStringSize);
    EXPECT_EQ(std::string(std::strlen(number) < 7 ? "Kurz" : "Lang"),
              std::string(reinterpret_cast<const char*>(out.data()) + 24 + 13));
  }
}

// Installing a second time: refused, no window, and the thread time-outs are raised all the
// same.
TEST_F(UiThroughHost, InstallingTwiceIsRefusedWithoutUiAndRaisesTheTimeOuts) {
  ModalDriver first([](QWidget*) {});
  EXPECT_EQ(0, ui_->ProviderInstall(nullptr, kProviderID));
  EXPECT_EQ((std::vector<std::string>{"address", "sheet"}), first.seen);
  zudazad::testing::AddProviderEntry("C:\\WINDOWS\\SYSTEM32\\REVI_3DE.TSP");
  Exec("UPDATE TSP SET iReleaseDispatchThreadTimeOut = 10, iCreateDispatchThreadTimeOut = 10, "
       "iReleaseTimerThreadTimeOut = 10, iCreateTimerThreadTimeOut = 10");
  ModalDriver second([](QWidget*) {});
  EXPECT_EQ(LINEERR_NOMULTIPLEINSTANCE, ui_->ProviderInstall(nullptr, kProviderID));
  EXPECT_TRUE(second.seen.empty());
  const revi3de::ZevoSettings& s = CSettings::Instance().Store()->m_settings;
  EXPECT_GE(s.ReleaseDispatchThreadTimeOut, 3000u);
  EXPECT_GE(s.CreateDispatchThreadTimeOut, 20000u);
  EXPECT_GE(s.ReleaseTimerThreadTimeOut, 3000u);
  EXPECT_GE(s.CreateTimerThreadTimeOut, 20000u);
  const auto saved = Query("SELECT iCreateTimerThreadTimeOut FROM TSP");
  ASSERT_EQ(1u, saved.size());
  EXPECT_EQ("20000", saved[0].at(0));
}

// The registry-only variant end to end: the single dialog, a changed name applied, and the
// block reaching the running provider.
TEST_F(UiThroughHost, TheRegistryOnlyVariantHandsItsBlockToTheProvider) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  auto text = [&](const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
  };
  auto number = [&](const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  };
  text("Vuzize460", "No");
  number("System", 2);
  number("SystemUI", 4);
  number("Port", 9);
  number("IPport00", static_cast<DWORD>(sim_->Port()));
  number("NumStations", 1);
  text("StationID00001", "3101");
  text("StationName00001", "Anna");
  RegCloseKey(key);
  ASSERT_EQ(0, host_->EnumDevices(kProviderID));
  ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, config_host::kPhoneBase));
  boxes_.answers = {ui::IDYES};
  ModalDriver driver([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgMain0L*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(1, dialog->StationIndex());
    auto* name = static_cast<QLineEdit*>(dialog->GetDlgItem(CDlgMain0L::IDC_NAME));
    EXPECT_EQ("Anna", name->text());
    EXPECT_EQ(VersionShown(UI_FILE_VERSION), LabelText(*dialog, CDlgMain0L::IDC_UI_VERSION));
    EXPECT_EQ(VersionShown(ASN1_FILE_VERSION), LabelText(*dialog, CDlgMain0L::IDC_ASN1_VERSION));
    name->setText("Anna Berg");
    Press(dialog, CDlgMain0L::IDC_APPLY);
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(0, ui_->ProviderConfig(nullptr, kProviderID));
  EXPECT_EQ((std::vector<std::string>{"single dialog"}), driver.seen);
  EXPECT_EQ((std::vector<QString>{"Save values in the database?"}), Shown());
  const auto handed = host_->HandOvers();
  ASSERT_EQ(1u, handed.size());
  EXPECT_EQ(TUISPIDLL_OBJECT_PROVIDERID, handed[0].object_type);
  EXPECT_EQ(kBlockSize, handed[0].size);
  EXPECT_EQ(0, handed[0].result);
  EXPECT_EQ("Anna Berg", CSettings::Instance().Store()->GetStationName(1));
}

}  // namespace
}  // namespace revi3de_ui

namespace revi3de_ui {
namespace {

// The module file itself, installed in the plug-in directory under the name the provider
// announces: the host finds it there, and a second installation is refused without a window
// while its save still reaches the provider.
TEST(UiModuleFile, IsFoundByTheProvidersNameAndRefusesASecondInstallation) {
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  zudazad::testing::InstallProvider(UI_MODULE_FILE, kUiModuleName);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "Vuzize460", 0, REG_SZ, reinterpret_cast<const BYTE*>("No"), 3);
  RegCloseKey(key);
  zudazad::testing::AddProviderEntry("C:\\WINDOWS\\SYSTEM32\\Revi_3de.tsp");
  zudazad::testing::TapiHost host("Revi_3de.tsp");
  ASSERT_TRUE(host.Loaded()) << host.LoadError();
  HostedClientLibrary client;
  UiModule ui(host);
  ASSERT_TRUE(ui.Loaded()) << ui.LoadError();
  EXPECT_EQ(0, ui.ProviderGenericDialogData(nullptr, nullptr, 0));
  EXPECT_EQ(LINEERR_NOMULTIPLEINSTANCE, ui.ProviderInstall(nullptr, kProviderID));
  const auto handed = host.HandOvers();
  ASSERT_EQ(2u, handed.size());  // the time-outs saved, then the save after the installation
  EXPECT_EQ(TUISPIDLL_OBJECT_PROVIDERID, handed[0].object_type);
  EXPECT_EQ(kProviderID, handed[0].object_id);
}

}  // namespace
}  // namespace revi3de_ui
