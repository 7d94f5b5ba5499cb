#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace ui
{

// While one lives on the window thread, long work there keeps the windows
// painted: keepPainted() lets them repaint at least every kPaintIntervalMs,
// and runKeepingPainted() moves a single long step off the window thread.
// Nests.
class PaintedWhileBusy
{
  public:
    PaintedWhileBusy();
    ~PaintedWhileBusy();
    PaintedWhileBusy(const PaintedWhileBusy&) = delete;
    PaintedWhileBusy& operator=(const PaintedWhileBusy&) = delete;
};

// Longest time, in milliseconds, between two rounds of pending events.
inline constexpr int kPaintIntervalMs = 50;

// Within a PaintedWhileBusy: processes the pending events other than user
// input when kPaintIntervalMs have passed since they were last processed.
// Elsewhere, and off the window thread, it does nothing.
void keepPainted();

// Within a PaintedWhileBusy on the window thread: true until kPaintIntervalMs
// have passed since the pending events were last processed, while a repaint
// would come before its turn. Elsewhere false.
bool paintingThrottled();

// Whether runKeepingPainted would move work off this thread: within a
// PaintedWhileBusy on the window thread.
bool workMovesOffThread();

// Runs work. Within a PaintedWhileBusy on the window thread it runs on
// another thread while the window thread keeps processing events other than
// user input; then work must touch no widget, nor anything the events touch.
// One thread is kept for the steps of one busy time (until the outermost
// PaintedWhileBusy ends), so that what one step frees the next reuses; a
// step started while another runs gets a thread of its own. There,
// betweenEvents is called on the window thread before every round of events
// and once the work is done (to show its progress). Exceptions reach the
// caller.
void runKeepingPainted(const std::function<void()>& work,
                       const std::function<void()>& betweenEvents = {});

template <typename Work> auto keepPaintedWhile(Work&& work) -> std::invoke_result_t<Work&>
{
    std::optional<std::invoke_result_t<Work&>> result;
    runKeepingPainted([&] { result.emplace(work()); });
    return std::move(*result);
}

} // namespace ui
