/*
 * Draws listener ids from a Mersenne Twister kept per thread, so callers share no generator and
 * need no lock; a thread pays for the seeding at its first draw.
 */
#include "bridge/events/listener_id.hpp"

#include <array>
#include <random>

namespace qovra {

namespace {

std::mt19937 seeded_generator() {
  std::random_device entropy;
  std::array<std::random_device::result_type, std::mt19937::state_size> seed{};
  for (auto& word : seed) word = entropy();
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937(sequence);
}

}  // namespace

ListenerId draw_listener_id() {
  thread_local std::mt19937 generator = seeded_generator();
  return static_cast<ListenerId>(generator());
}

}  // namespace qovra
