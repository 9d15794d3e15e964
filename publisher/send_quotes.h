#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace aph {

// THEQUOTE.MXM framing the quote's lines (empty ones left out), in ANSI
// colour with box characters when `ansiMode` is "ON", in plain text when "OFF".
std::string QuoteFileText(std::string_view ansiMode, std::span<const std::string> quoteLines);

// The two PITHOS.LOG lines of a run at `at`.
std::string LogLines(const ClockReading& at, std::string_view destination);

// The word that ends the graphics report for this command tail ("On", or
// `offWord`), or none when the tail prints no report.
std::optional<std::string_view> GraphicsWord(std::string_view commandTail,
                                             std::string_view offWord);

// Frames THETAG.TMP into THEQUOTE.MXM and delivers it where the
// configuration says: the caller's COM port, or the file for the board.
void SendQuotes(std::string_view destination, std::string_view ansiMode, std::string_view comPort);

}  // namespace aph
