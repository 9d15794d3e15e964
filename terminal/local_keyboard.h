#pragma once

#include <deque>

namespace aph {

// Shift-state bits as the BIOS keeps them.
constexpr int kShiftAlt = 8;
constexpr int kShiftNumLock = 32;
constexpr int kShiftCapsLock = 64;

// One key press: a character, or code 0 with the key's scan code for an
// extended key (F1-F10, arrows, Home ...), with the shift state at the press.
struct LocalKey {
  unsigned char code = 0;
  unsigned char scan = 0;
  int shift = 0;
  bool operator==(const LocalKey&) const = default;
};

// Scan codes of the extended keys the framework looks at.
namespace scan {
constexpr unsigned char kF1 = 59;  // F1..F10 are 59..68
constexpr unsigned char kHome = 71;
constexpr unsigned char kUp = 72;
constexpr unsigned char kLeft = 75;
constexpr unsigned char kRight = 77;
constexpr unsigned char kDown = 80;
constexpr unsigned char kEnd = 79;
constexpr unsigned char kPageUp = 73;
constexpr unsigned char kPageDown = 81;
constexpr unsigned char kInsert = 82;
constexpr unsigned char kDelete = 83;
constexpr unsigned char kF11 = 133;
constexpr unsigned char kF12 = 134;
constexpr unsigned char kAltX = 45;
constexpr unsigned char kAltN = 49;
}  // namespace scan

// The sysop's keyboard: a key buffer as the BIOS kept one, filled from the
// host. Abstract so a test can type into the buffer itself.
class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  // Moves what the host has typed into the buffer; never blocks.
  virtual void Pump() = 0;
  // The handle a wait watches for key presses, or -1 when there is none.
  virtual int WaitHandle() const = 0;
  // Seconds until Pump has a key without new input (a lone ESC that stops
  // waiting for the rest of a sequence), or a negative number when it has none;
  // a wait returns by then.
  virtual double SecondsToHeldKey() const { return -1; }

  std::deque<LocalKey>& Buffer() { return buffer_; }

 private:
  std::deque<LocalKey> buffer_;
};

// The keyboard the program reads; one that never has keys unless a test or
// the door's console installed another.
LocalKeyboard& TheKeyboard();
// nullptr puts the keyless keyboard back.
void InstallKeyboard(LocalKeyboard* keyboard);

}  // namespace aph
