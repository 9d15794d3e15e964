#include "platform/input_wait.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "terminal/local_keyboard.h"

namespace aph {
namespace {

// Held by a pointer each: running a source keeps it alive however the list
// changes meanwhile, and costs no copy of its functions.
struct Added {
  int id;
  std::shared_ptr<const WaitSource> source;
};

// Never freed: a source may go at exit, after the statics are gone.
std::vector<Added>& Sources() {
  static auto* sources = new std::vector<Added>;
  return *sources;
}

// Runs `what` of a source, which stays alive meanwhile however the list
// changes: running one may add or remove another, or itself.
void Run(const std::shared_ptr<const WaitSource>& source, std::function<void()> WaitSource::*what) {
  const std::shared_ptr<const WaitSource> running = source;
  (running.get()->*what)();
}

// The same for the source numbered `id`, if it is still there.
void RunOne(int id, std::function<void()> WaitSource::*what) {
  const auto added = std::ranges::find(Sources(), id, &Added::id);
  if (added != Sources().end() && added->source.get()->*what) Run(added->source, what);
}

enum class Watching { Input, Keys };

bool Watches(Watching watching, const WaitSource& source) {
  return watching == Watching::Input || source.kind != WaitSource::Kind::CallerInput;
}

// What is there already, so that the wait does not block.
bool SomethingWaits(Watching watching) {
  if (watching == Watching::Input && EndSignalled()) return true;
  for (const Added& added : Sources()) {
    if (Watches(watching, *added.source) && added.source->ready && added.source->ready()) {
      return true;
    }
  }
  return !TheKeyboard().Buffer().empty();
}

// A check point looks at the sources this long after the last poll.
constexpr double kBetweenWaitsSeconds = 0.1;
std::optional<ClockReading> lastPoll;

// poll()'s time-out for a wait of `seconds`, rounded up to a millisecond.
int PollTimeout(double seconds) {
  const double ms = std::ceil(RealSeconds(seconds) * 1000.0);
  return ms <= 0 ? 0 : ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// A poll's handles and the sources they are for, kept for the next poll: a
// poll within a source it serves finds none kept and makes its own.
struct PollList {
  std::vector<pollfd> watched;
  std::vector<int> ids;
};

// Never freed, as the sources are not.
PollList& KeptPollList() {
  static auto* kept = new PollList;
  return *kept;
}

// One poll() over every handle the wait watches, for at most `maxSeconds`,
// woken early for a lone ESC the keyboard holds back in case a key sequence
// follows it. A source is served as soon as it wakes the poll, so what it
// brought (a watcher's keys) is in the buffer when the wait returns. False,
// without a poll, when only the end signals and wake-ups have a handle:
// there is nothing to wait on.
bool PollHandles(Watching watching, double maxSeconds) {
  const double held = TheKeyboard().SecondsToHeldKey();
  if (held >= 0 && held < maxSeconds) maxSeconds = held;
  PollList list = std::exchange(KeptPollList(), {});
  std::vector<pollfd>& watched = list.watched;
  std::vector<int>& ids = list.ids;
  watched.clear();
  ids.clear();
  const int keyboard = TheKeyboard().WaitHandle();
  bool worthAPoll = keyboard >= 0;
  for (int fd : {keyboard, EndSignalHandle()}) {
    if (fd >= 0) watched.push_back({fd, POLLIN, 0});
  }
  const size_t fixed = watched.size();
  for (const Added& added : Sources()) {
    const int fd = Watches(watching, *added.source) ? added.source->handle() : -1;
    if (fd < 0) continue;
    worthAPoll = worthAPoll || added.source->kind != WaitSource::Kind::WakeUp;
    const bool room = added.source->wantsRoom && added.source->wantsRoom();
    watched.push_back({fd, static_cast<short>(room ? POLLIN | POLLOUT : POLLIN), 0});
    ids.push_back(added.id);
  }
  if (!worthAPoll) {
    KeptPollList() = std::move(list);
    return false;
  }
  // An interrupted poll returns too: whatever the signal was, the caller looks again.
  poll(watched.data(), watched.size(), PollTimeout(maxSeconds));
  lastPoll = TheClock().Now();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (watched[fixed + i].revents != 0) RunOne(ids[i], &WaitSource::serve);
  }
  KeptPollList() = std::move(list);
  return true;
}

void RunAll(std::function<void()> WaitSource::*what) {
  std::vector<Added>& sources = Sources();
  if (sources.empty()) return;
  // Ids only grow, so the list is in their order: a source added meanwhile
  // waits for the next time.
  const int last = sources.back().id;
  for (auto next = sources.begin(); next != sources.end() && next->id <= last;) {
    if (!(next->source.get()->*what)) {
      ++next;
      continue;
    }
    const int id = next->id;
    Run(next->source, what);
    next = std::ranges::upper_bound(sources, id, {}, &Added::id);
  }
}

// Draws the screen where the sysop may be looking: the console, a watcher.
void ShowLocalScreen() { RunAll(&WaitSource::shown); }

void Wait(Watching watching, double maxSeconds) {
  FlushWaitSources();
  ShowLocalScreen();
  if (SomethingWaits(watching)) return;
  // A local session without a console, or the fakes: the clock's sleep
  // stands in (the real one wakes for an ending signal).
  if (!PollHandles(watching, maxSeconds)) TheClock().Sleep(maxSeconds);
}

}  // namespace

int AddWaitSource(WaitSource source) {
  static int lastId = 0;
  Sources().push_back({++lastId, std::make_shared<const WaitSource>(std::move(source))});
  return lastId;
}

void RemoveWaitSource(int id) {
  std::erase_if(Sources(), [id](const Added& added) { return added.id == id; });
}

void FlushWaitSources() { RunAll(&WaitSource::flush); }

void WaitForInput(double maxSeconds) { Wait(Watching::Input, maxSeconds); }

void WaitForKey(double maxSeconds) { Wait(Watching::Keys, maxSeconds); }

void ServeBetweenWaits(const ClockReading& now) {
  if (lastPoll && SecondsBetween(*lastPoll, now) < kBetweenWaitsSeconds) return;
  PollHandles(Watching::Keys, 0);
}

void PauseForKey(double seconds, void (*eachPass)()) {
  LocalKeyboard& keyboard = TheKeyboard();
  const ClockReading start = TheClock().Now();
  for (;;) {
    keyboard.Pump();
    eachPass();
    if (!keyboard.Buffer().empty()) {
      keyboard.Buffer().pop_front();
      return;
    }
    const double left = seconds - SecondsSince(start);
    if (left <= 0 || EndSignalled()) return;
    WaitForKey(left);
  }
}

}  // namespace aph
