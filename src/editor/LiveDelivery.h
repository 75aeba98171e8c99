// Text on its way from a worker thread to a pane while it still comes (a run's output, a
// server's answer), shown until the worker's own last text takes its place. The worker adds to
// it and posts one delivery at a time; the delivery takes all that has come by the time it
// runs, so the worker never waits for the window thread and deliveries never pile up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/IPaneText.h"

namespace editor {

class CLiveDelivery {
 public:
  using Clock = std::chrono::steady_clock;
  // Text goes to the pane at most this often, or sooner once this much is waiting.
  static constexpr int kIntervalMs = 200;
  static constexpr size_t kBytes = 16 * 1024;

  // Queues a call with the pane on the window thread without waiting for it (and never once
  // the window is gone).
  using Poster = std::function<void(std::function<void(IPaneText&)>)>;

  CLiveDelivery();
  void SetPoster(Poster post) { m_post = std::move(post); }

  // Worker thread. Begin: the first delivery from now on replaces the pane's text (the
  // waiting line), later ones go at its end; the first interval counts from `from`.
  void Begin(Clock::time_point from = Clock::now());
  // Milliseconds until the interval since the last hand-on is over; 0 once it is.
  int64_t DueIn() const;
  // Whether `waiting` bytes are to be handed on now: that many, or their time has come.
  bool IsDue(size_t waiting) const { return waiting >= kBytes || DueIn() == 0; }
  // `text`, in the pane's code, goes out with the next delivery, drawn as standard error with
  // `error`; the next interval counts from now.
  void Offer(std::string text, bool error = false);
  // Nothing more reaches the pane, also of what is already queued.
  void End();

 private:
  struct Box;
  Poster m_post;
  std::shared_ptr<Box> m_box;
  Clock::time_point m_at;  // the last hand-on (worker thread only)
};

}  // namespace editor
