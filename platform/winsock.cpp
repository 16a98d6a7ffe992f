#include "platform/detail/thread_context.h"
namespace platform::detail {
void HandleSocketEvent(std::uint64_t, std::uint32_t) {}
}
