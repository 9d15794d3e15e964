/*
 * Turns the session into a map from field name to text, so that a test can list just the fields it
 * cares about and a mismatch can be reported by name. Numbers and flags pass through N() and
 * appear in decimal, texts stand as they are, and the notes are represented by their count only.
 * The map is a copy taken at the call, so it has to be requested after the read it is meant to
 * show.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dropfile/session_info.h"

namespace aph::test {

using Fields = std::map<std::string, std::string>;

// Flags and counts of different widths all widen to 64 bits, so a flag of -1 prints as "-1".
// Inside a DropFileTest the member of the same name hides this one, and both give the same text.
inline std::string N(std::int64_t value) { return std::to_string(value); }

// Every field the PCBoard readers may set, by name, as it stands in Session().
inline Fields PcBoardFields() {
  // A name used in an expected table must also be a key here, because the comparison looks it up
  // with at(), which throws on an unknown key.
  const SessionInfo& s = Session();
  return {
      {"LocalDisplayOn", N(s.LocalDisplayOn)},
      {"PrinterOn", N(s.PrinterOn)},
      {"PageBell", N(s.PageBell)},
      {"CallerAlarm", N(s.CallerAlarm)},
      {"SysopNextFlag", s.SysopNextFlag},
      {"ErrorCorrected", N(s.ErrorCorrected)},
      {"GraphicsText", s.GraphicsText},
      {"CallerAnsi", N(s.CallerAnsi)},
      {"PcbNodeChat", s.PcbNodeChat},
      {"PortSpeed", s.PortSpeed},
      {"ConnectSpeed", s.ConnectSpeed},
      {"LocalMode", N(s.LocalMode)},
      {"UserRecordNumber", N(s.UserRecordNumber)},
      {"IsSysop", N(s.IsSysop)},
      {"UserFirstName", s.UserFirstName},
      {"UserPassword", s.UserPassword},
      {"LogonMinute", N(s.LogonMinute)},
      {"MinutesUsed", N(s.MinutesUsed)},
      {"LogonTime", s.LogonTime},
      {"TimeLimit", N(s.TimeLimit)},
      {"DownloadLimitBytes", N(s.DownloadLimitBytes)},
      {"CurrentConference", s.CurrentConference},
      {"UserName", s.UserName},
      {"TimeLeftAtEntry", N(s.TimeLeftAtEntry)},
      {"NodeNumber", N(s.NodeNumber)},
      {"ComPortNumber", N(s.ComPortNumber)},
      {"UsersFilePath", s.UsersFilePath},
      {"CallerLogPath", s.CallerLogPath},
      {"RecordLocking", N(s.RecordLocking)},
      {"UserCity", s.UserCity},
      {"DataPhone", s.DataPhone},
      {"HomePhone", s.HomePhone},
      {"LastCallDate", s.LastCallDate},
      {"ExpertMode", s.ExpertMode},
      {"DefaultProtocol", s.DefaultProtocol},
      {"LastScanDate", s.LastScanDate},
      {"SecurityLevel", N(s.SecurityLevel)},
      {"TimesOn", N(s.TimesOn)},
      {"PageLength", N(s.PageLength)},
      {"Uploads", N(s.Uploads)},
      {"Downloads", N(s.Downloads)},
      {"UserComment", s.UserComment},
      {"ElapsedTimeOn", N(s.ElapsedTimeOn)},
      {"ExpirationDate", s.ExpirationDate},
      {"UsersSysVersion", N(s.UsersSysVersion)},
      {"LastTimeOn", s.LastTimeOn},
      {"DailyDownloadBytes", N(s.DailyDownloadBytes)},
      {"ExpiredSecurity", N(s.ExpiredSecurity)},
      {"LastConference", N(s.LastConference)},
      {"TotalDownloadBytes", N(s.TotalDownloadBytes)},
      {"TotalUploadBytes", N(s.TotalUploadBytes)},
      {"DeleteFlag", N(s.DeleteFlag)},
      {"MessagesRead", N(s.MessagesRead)},
      {"MessagesLeft", N(s.MessagesLeft)},
      {"Notes", N(static_cast<std::int64_t>(s.DropFileNotes.size()))},
  };
}

}  // namespace aph::test
