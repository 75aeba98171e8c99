/*
 * Keeps the one installed prompts object under a mutex; SetPrompts must run before Prompts, which
 * throws while none is set.
 */
#include "platform/Prompts.h"

#include <mutex>
#include <stdexcept>

namespace platform {
namespace {
std::mutex g_mutex;
std::shared_ptr<IPrompts> g_prompts;
}  // namespace

bool IPrompts::NameDialog(NameRequest&) { return false; }

IPrompts& Prompts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_prompts) throw std::logic_error("no prompts installed");
  // The reference outlives the lock and owns nothing, so prompts may be replaced only while no
  // caller still uses them.
  return *g_prompts;
}

void SetPrompts(std::shared_ptr<IPrompts> prompts) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_prompts = std::move(prompts);
}

}  // namespace platform
