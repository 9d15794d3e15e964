/*
 * Puts the local cursor at a position, calls LocalBackspace and checks both the position it
 * returns and the cell there. That cell is filled with an x first, so a blank proves that the call
 * wrote it.
 */
#include "framework/local_backspace.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

class LocalBackspaceTest : public test::DoorSessionTest {};

struct BackspaceCase {
  const char* name;
  int row, column;
  int blankedRow, blankedColumn;
};

class Backspaces : public LocalBackspaceTest,
                   public ::testing::WithParamInterface<BackspaceCase> {};

TEST_P(Backspaces, BlankTheCellBehindTheCursor) {
  const BackspaceCase& c = GetParam();
  LocalScreen& screen = TheLocalScreen();
  // The expected cell keeps 0x1E: a backspace replaces the character, not its colour. From row 5,
  // column 1 it goes back to row 4, column 80; at 1,1 it stays.
  screen.WriteCell(c.blankedRow, c.blankedColumn, 'x', 0x1E);
  screen.Locate(c.row, c.column);
  const ScreenPosition at = LocalBackspace();
  EXPECT_EQ(at.Row, c.blankedRow);
  EXPECT_EQ(at.Column, c.blankedColumn);
  EXPECT_EQ(screen.Cell(c.blankedRow, c.blankedColumn), (ScreenCell{' ', 0x1E}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Backspaces,
                         ::testing::Values(BackspaceCase{"WithinTheRow", 3, 10, 3, 9},
                                           BackspaceCase{"FromColumnOne", 5, 1, 4, 80},
                                           BackspaceCase{"TopLeftStays", 1, 1, 1, 1}),
                         test::CaseName());

}  // namespace
}  // namespace aph
