#include "testing/screens/rodo_ui_screens.h"

#include "RodoUI/rodo_strings.h"
#include "config/rodo_config.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

std::unique_ptr<CRodoConfig> MakeLoadedRodoConfig(const char* ownIp) {
  auto config = std::make_unique<CRodoConfig>();
  config->SetOwnIp(ownIp);
  config->Load();
  return config;
}

std::unique_ptr<CRodoSheet> MakeRodoSheet(CRodoConfig* config) {
  EnsureOffscreenApplication();
  auto sheet = std::make_unique<CRodoSheet>(config, rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION));
  sheet->show();
  DeliverPostedEvents();
  return sheet;
}

}  // namespace zudazad::testing
