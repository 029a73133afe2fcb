/*
 * Keeps one atomic pointer to the attached services; the acquire load pairs with the release half
 * of the exchange, so a reader that sees a pointer also sees what was written before it was
 * attached.
 */
#include "library/core/ProgramServices.h"

#include <atomic>

namespace QEL {

namespace {

class NoServices final : public ProgramServices {};

const NoServices none;
std::atomic<const ProgramServices*> attached{nullptr};

}  // namespace

const ProgramServices& Services() {
  const ProgramServices* services = attached.load(std::memory_order_acquire);
  return services ? *services : none;
}

const ProgramServices* AttachServices(const ProgramServices* services) {
  return attached.exchange(services, std::memory_order_acq_rel);
}

}  // namespace QEL
