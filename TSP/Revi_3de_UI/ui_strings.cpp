#include "TSP/Revi_3de_UI/ui_strings.h"

#include <iterator>
#include <mutex>

#include "platform/ui/ui_app.h"

namespace revi3de_ui {

void RegisterUiStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const ui::StringResource table[] = {
        {IDS_NAME, "Name", "Name"},
        {IDS_VNODE_ID, "V-Node ID", "V-Node IDs"},
        {IDS_RODO_IP_ADDRESS, "Rodo IP-Adresse", "Rodo IP address"},
        {IDS_RODO_IP_PORT, "Rodo IP-Port", "Rodo IP port"},
        {IDS_PASSWORDS_DIFFER,
         "Die Kennwörter stimmen nicht überein. Bitte geben Sie das neue Kennwort in beiden "
         "Textfelder ein.",
         "The passwords do not match. Please enter the new password in both text fields."},
    };
    ui::RegisterStrings(table, std::size(table));
  });
}

}  // namespace revi3de_ui
