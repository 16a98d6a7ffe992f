#include "TSP/Revi_3de/provider_record.h"

namespace revi3de {

PROVIDER provider;

}  // namespace revi3de
