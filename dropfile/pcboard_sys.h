#pragma once

#include "dropfile/drop_file_format.h"

namespace aph {

// PCBOARD.SYS, PCBoard's 128-byte binary record, and USERS.SYS, the caller's
// user record beside it. The readers also take what they need from the BBS's
// data file and users file; the writers update the records in place and, on a
// log-off, blank PCBOARD.SYS and append to the caller log.
extern const DropFileFormat kPcBoardSys;
extern const DropFileFormat kUsersSys;

}  // namespace aph
