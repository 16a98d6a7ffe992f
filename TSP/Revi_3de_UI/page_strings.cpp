/*
 * Supplies the pages' texts by adding a table of German and English pairs to the module's
 * resources, from which PageString reads them back through UiString. AddPageStrings therefore has
 * to run before a page asks for one of these IDs.
 */
#include "TSP/Revi_3de_UI/page_strings.h"

#include <iterator>

#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/ui/ui_app.h"

namespace revi3de_ui {

// Each row holds the ID, then the German and the English text; an entry that reads the same in
// both languages still needs both. The table is static, so its rows outlive the call.
void AddPageStrings(ui::CResourceModule& module) {
  static const ui::StringResource table[] = {
      {133, "Vuzize Mille", "Vuzize Mille"},
      {166, "Ridiza", "Ridiza"},
      {191, "Vuzize Multi (Multi node)", "Vuzize Multi (Multi node)"},
      {195, "Vuzize Cento", "Vuzize Cento"},
      {196, "Rezuzeze Dozudez", "Rezuzeze Dozudez"},
      {200, "Vuzize Verudod EE", "Vuzize Verudod EE"},
      {IDS_PLAUSIBILITY, "Plausibilitätsfehler.", "Plausibility error."},
      {IDS_RCA_BOTH_OR_NONE,
       "Bitte geben Sie Werte entweder für beide Ansage Ports oder für keine ein.",
       "Please assign values to both RCA-Ports or to none of them."},
      {IDS_RCA_START_BELOW_END, "'Ansage-Port Start' muss kleiner als 'Ansage-Port Ende' sein.",
       "'RCA Port start' must be smaller than 'RCA Port end'."},
      {IDS_NODE_EXISTS, "Ein Node mit dieser ID ist schon vorhanden",
       "A node with this ID already exists."},
      {IDS_NODE_ID_NUMBER, "Die ID muss eine positive ganze Zahl sein.",
       "The ID must be a positive number."},
      {IDS_NODE_PORT_NUMBER, "'Port' muss eine positive ganze Zahl sein.",
       "'Port' must be a positive number."},
      {IDS_NODE_PORT_EMPTY, "Bitte geben Sie einen Port ein.", "Please enter a port."},
      {IDS_NODE_ID_EMPTY, "Bitte geben Sie eine ID ein.", "Please enter an ID."},
  };
  // std::size takes the count from the table, so a new row needs no other change.
  module.AddStrings(table, std::size(table));
}

QString PageString(UINT id) { return UiString(id); }

}  // namespace revi3de_ui
