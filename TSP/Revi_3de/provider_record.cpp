#include "TSP/Revi_3de/provider_record.h"

namespace revi3de {

PROVIDER provider;
GLOBALCALL_CLIST_t globalcall_clist_all_nodes;

}  // namespace revi3de
