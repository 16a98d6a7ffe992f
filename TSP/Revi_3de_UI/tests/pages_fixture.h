#pragma once
// The provider's sheet with its General, Advanced and Node assignment pages over a store of
// either form: the database store on a fresh configuration database file, or the registry
// store on the provider key. Message boxes are recorded; modal windows are answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/tests/store_db_fixture.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "controls/tab_ctrl_ex.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {

enum class StoreKind { kDatabase, kRegistry };

inline std::string KindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::kDatabase ? "Database" : "Registry";
}

// Runs action on the next modal window that opens.
inline void OnNextModal(const std::function<void(QWidget*)>& action) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

class PagesTest : public revi3de::testing::StoreDbTest,
                  public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    StoreDbTest::SetUp();
    zudazad::testing::EnsureOffscreenApplication();
    language_ = std::make_unique<zudazad::testing::ScopedLanguage>(kLangEnglish);
    boxes_ = std::make_unique<zudazad::testing::CFakeMessageBoxes>();
    CSheetResult::Instance().valid = 1;
    if (Kind() == StoreKind::kDatabase) {
      testing::SetVariant(false);
      AddProviderRow();
    } else {
      testing::SetVariant(true);
    }
    store_ = Fresh();
    settings_ = std::make_unique<CSettings>(store_.get());
  }
  void TearDown() override {
    sheet_.reset();
    settings_.reset();
    store_.reset();
    boxes_.reset();
    language_.reset();
    CSheetResult::Instance().valid = 1;
    testing::DeleteProviderKey();
    StoreDbTest::TearDown();
  }

  virtual StoreKind Kind() const { return GetParam(); }

  // A store of the test's form, loaded.
  std::unique_ptr<revi3de::CZevoReg> Fresh() const {
    std::unique_ptr<revi3de::CZevoReg> store;
    if (Kind() == StoreKind::kDatabase) {
      store = std::make_unique<revi3de::CZevoReg>();
    } else {
      store = std::make_unique<revi3de::COLMReg>();
    }
    EXPECT_TRUE(store->Load());
    return store;
  }
  // Saves the store and loads what was saved into a store of its own.
  std::unique_ptr<revi3de::CZevoReg> SavedAndReloaded() const {
    EXPECT_TRUE(store_->Save(TRUE));
    return Fresh();
  }

  // The tab of the Node assignment page in the sheet of the whole provider.
  static constexpr int kNodesTab = 3;

  CMainSheet& Open(int firstPage = 0) {
    sheet_ = zudazad::testing::MakeMainSheet(settings_.get(), firstPage);
    return *sheet_;
  }
  // The sheet opened for one line: its Linedevices page and its Version page.
  CMainSheet& OpenLine(int line) {
    sheet_ = zudazad::testing::MakeLineSheet(settings_.get(), line);
    return *sheet_;
  }
  revi3de::ZevoSettings& Stored() { return store_->m_settings; }
  // A click on tab i, which asks the page on display whether it may be left: true when page i
  // is on display afterwards.
  bool Select(int i) {
    ui::CTabCtrl* tabs = sheet_->GetTabControl();
    zudazad::testing::ClickAt(tabs, tabs->tabRect(i).center());
    zudazad::testing::DeliverPostedEvents();
    return sheet_->GetActiveIndex() == i;
  }

  std::vector<QString> Shown() const {
    std::vector<QString> texts;
    for (const auto& s : boxes_->shown) texts.push_back(s.text);
    return texts;
  }
  // The id of the control that has the focus, or of the nearest parent with one.
  static int FocusedId(QWidget* page) {
    QWidget* focused = page->focusWidget();
    while (focused != nullptr && ui::ControlId(focused) < 0) focused = focused->parentWidget();
    return focused != nullptr ? ui::ControlId(focused) : -1;
  }

  std::unique_ptr<zudazad::testing::ScopedLanguage> language_;
  std::unique_ptr<zudazad::testing::CFakeMessageBoxes> boxes_;
  std::unique_ptr<revi3de::CZevoReg> store_;
  std::unique_ptr<CSettings> settings_;
  std::unique_ptr<CMainSheet> sheet_;
};

// The same on the database store alone.
class DatabasePagesTest : public PagesTest {
 protected:
  StoreKind Kind() const override { return StoreKind::kDatabase; }
};

}  // namespace revi3de_ui::testing
