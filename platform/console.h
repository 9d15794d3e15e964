#pragma once

#include <string>
#include <string_view>

namespace aph {

// The local console of the sysop programs: the program's standard output and
// input. Colours, positioning and clearing reach a terminal only; output that
// goes to a file or a pipe is the plain text, so scripts and tests can read it.
// Text is code page 437, shown as UTF-8 on a UTF-8 terminal. A terminal that
// was sent colours gets its own attributes back on every way out, by a signal
// too.

bool ConsoleIsTerminal();
// A person can answer: standard input is a terminal.
bool ConsoleIsInteractive();

void ConsoleColour(int fore, int back = 0);
void ConsolePrint(std::string_view text);
void ConsoleNewLine();
// The text, then a line end; with a colour, in that colour on black.
void ConsolePrintLine(std::string_view text);
void ConsolePrintLine(int colour, std::string_view text);
void ConsoleClear();
void ConsoleLocate(int row, int column);
// Blanks rows `first` to `last` (80 columns each) and puts the cursor at row
// `first`, column 1.
void ConsoleClearRows(int first, int last);
// Text as a DOS console device takes it (TYPE, COPY to CON): ANSI sequences
// act on a terminal and are dropped elsewhere.
void ConsoleShowAnsiText(std::string_view text);
// Sends what is pending. A console that is gone (its reader went away, a full
// disk) takes nothing more.
void ConsoleFlush();
// As ConsoleFlush; a console that could not take all of its output so far is
// that failure, as a DOS device failure was.
void ConsoleFlushOrFail();

// One line typed at the console, without its line end; false at end of input.
// What was printed is sent first, as ConsoleFlushOrFail does. A terminal is
// read key by key, with the DOS console's editing and echo, from the first
// line on; its modes come back when the program ends, by a signal too. ^C
// there ends the program, as it stopped a DOS program at its input.
bool ConsoleReadLine(std::string& line);
// Waits for one key press on an interactive console that can show the
// question.
void ConsoleWaitKey();

}  // namespace aph
