#include "framework/chat.h"

#include <cstdint>
#include <utility>

#include "common/time_forms.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/line_input.h"
#include "framework/output.h"
#include "framework/status_line.h"
#include "framework/supervision.h"
#include "framework/sysop_keys.h"
#include "platform/clock.h"
#include "terminal/local_screen.h"

namespace aph {

void ArmChatKey() {
  ArmKeyTrap(kChatKey, Session().LocalDisplayOn == -1 && Framework().ChatActive == 0);
}

void Chat() {
  FrameworkState& state = Framework();
  LocalScreen& screen = TheLocalScreen();
  state.ChatActive = 1;
  ArmChatKey();
  ClearScreen();
  // One reading for the time shown and the time reckoned, so that the
  // minutes given back are the ones the caller saw.
  const ClockReading start = TheClock().Now();
  ShowText("Sysop CHAT active at " + ShortTimeText(start), {.fore = 15, .lineEnd = true});
  // A chat begun at a press-Enter prompt must not use up the prompt's
  // one-shot: the chat's Enter starts a new line, the prompt's does not.
  const std::int16_t suppressNewline = std::exchange(state.SuppressNewline, 0);
  state.CursorRow = 3;
  state.CursorCol = 1;
  screen.Locate(state.CursorRow, state.CursorCol);
  do {
    LineInput({.echoFore = 10});
    screen.Locate(state.CursorRow, state.CursorCol);
  } while (state.LastInput != FrameworkState::EscChar);

  state.ChatActive = 0;
  ArmChatKey();
  const ClockReading end = TheClock().Now();
  Supervise(end, end);
  NewLines(2);
  ShowText("Sysop CHAT ended at " + ShortTimeText(end), {.fore = 15, .lineEnd = true});
  SessionInfo& session = Session();
  session.TimeAdjust = FitField<std::int16_t>(session.TimeAdjust -
                                              MinutesFrom(MinuteOfDay(start), MinuteOfDay(end)));
  // The refreshes during the chat counted its minutes as used. Reckoned
  // again now, they are back in the drop file even if the caller leaves at
  // once.
  UpdateStatusLine();
  state.SuppressNewline = suppressNewline;
  // The caller's waiting input was held up by the sysop, not left idle.
  ++state.SysopTakeovers;
}

}  // namespace aph
