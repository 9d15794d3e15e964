/*
 * Lets other code handle the session record as a list of named fields, through one table that
 * pairs pointers to SessionInfo members with their names. A pointer can be turned into text for a
 * given session, and a member's address can be turned back into its pointer. Both go through
 * std::visit, since a field may be a string, a 16-bit or a 32-bit number. Nothing here changes the
 * session, so the calls need no order. A member left out of the table, such as BbsName, can still
 * be read by pointer, but its address is not found.
 */
#include "dropfile/session_fields.h"

#include <string>
#include <type_traits>

namespace aph {
namespace {

using S = SessionInfo;
// In the record's own order, so the check lists them as the header reads.
const NamedField kFields[] = {
    {&S::UserName, "UserName"},
    {&S::UserFirstName, "UserFirstName"},
    {&S::UserLastName, "UserLastName"},
    {&S::UserAlias, "UserAlias"},
    {&S::UserCity, "UserCity"},
    {&S::HomePhone, "HomePhone"},
    {&S::DataPhone, "DataPhone"},
    {&S::UserPassword, "UserPassword"},
    {&S::BirthDate, "BirthDate"},
    {&S::ExpirationDate, "ExpirationDate"},
    {&S::UserComment, "UserComment"},
    {&S::UserRecordNumber, "UserRecordNumber"},
    {&S::IsSysop, "IsSysop"},
    {&S::SecurityLevel, "SecurityLevel"},
    {&S::ExpertMode, "ExpertMode"},
    {&S::PageLength, "PageLength"},
    {&S::DefaultProtocol, "DefaultProtocol"},
    {&S::DefaultColor, "DefaultColor"},
    {&S::ExpiredSecurity, "ExpiredSecurity"},
    {&S::DeleteFlag, "DeleteFlag"},
    {&S::ConnectSpeed, "ConnectSpeed"},
    {&S::LocalMode, "LocalMode"},
    {&S::ComPortNumber, "ComPortNumber"},
    {&S::ComPortText, "ComPortText"},
    {&S::CallerDevice, "CallerDevice"},
    {&S::CallerTelnet, "CallerTelnet"},
    {&S::BaudText, "BaudText"},
    {&S::PortSpeed, "PortSpeed"},
    {&S::BaudLine, "BaudLine"},
    {&S::ParityText, "ParityText"},
    {&S::DataBits, "DataBits"},
    {&S::NodeNumber, "NodeNumber"},
    {&S::ErrorCorrected, "ErrorCorrected"},
    {&S::CallerAnsi, "CallerAnsi"},
    {&S::AnsiDetected, "AnsiDetected"},
    {&S::GraphicsText, "GraphicsText"},
    {&S::AnsiNgText, "AnsiNgText"},
    {&S::NetworkText, "NetworkText"},
    {&S::RecordLocking, "RecordLocking"},
    {&S::TimeLeftAtEntry, "TimeLeftAtEntry"},
    {&S::MinutesLeft, "MinutesLeft"},
    {&S::MinutesUsed, "MinutesUsed"},
    {&S::LogonTime, "LogonTime"},
    {&S::LogonMinute, "LogonMinute"},
    {&S::LogonSeconds, "LogonSeconds"},
    {&S::SecondsLeftText, "SecondsLeftText"},
    {&S::TimeLimit, "TimeLimit"},
    {&S::TimeCredits, "TimeCredits"},
    {&S::EventTime, "EventTime"},
    {&S::ElapsedTimeOn, "ElapsedTimeOn"},
    {&S::LastTimeOn, "LastTimeOn"},
    {&S::TimeAdjust, "TimeAdjust"},
    {&S::ExtraTimeUsed, "ExtraTimeUsed"},
    {&S::TimesOn, "TimesOn"},
    {&S::LastCallDate, "LastCallDate"},
    {&S::LastCallTime, "LastCallTime"},
    {&S::LastScanDate, "LastScanDate"},
    {&S::Uploads, "Uploads"},
    {&S::Downloads, "Downloads"},
    {&S::UploadKB, "UploadKB"},
    {&S::DownloadKB, "DownloadKB"},
    {&S::DailyDownloadKB, "DailyDownloadKB"},
    {&S::DailyDownloadLimitKB, "DailyDownloadLimitKB"},
    {&S::DownloadLimitBytes, "DownloadLimitBytes"},
    {&S::DailyDownloadBytes, "DailyDownloadBytes"},
    {&S::TotalDownloadBytes, "TotalDownloadBytes"},
    {&S::TotalUploadBytes, "TotalUploadBytes"},
    {&S::MaxDailyFiles, "MaxDailyFiles"},
    {&S::FilesToday, "FilesToday"},
    {&S::DoorsOpened, "DoorsOpened"},
    {&S::MessagesLeft, "MessagesLeft"},
    {&S::MessagesRead, "MessagesRead"},
    {&S::LocalDisplayOn, "LocalDisplayOn"},
    {&S::PrinterOn, "PrinterOn"},
    {&S::PageBell, "PageBell"},
    {&S::CallerAlarm, "CallerAlarm"},
    {&S::SysopNextFlag, "SysopNextFlag"},
    {&S::PcbNodeChat, "PcbNodeChat"},
    {&S::ConferencesJoined, "ConferencesJoined"},
    {&S::CurrentConference, "CurrentConference"},
    {&S::LastConference, "LastConference"},
    {&S::MainDirectory, "MainDirectory"},
    {&S::GenDirectory, "GenDirectory"},
    {&S::DoorSysSysopName, "DoorSysSysopName"},
    {&S::DropFileBbsName, "DropFileBbsName"},
    {&S::DorInfoSysopFirstName, "DorInfoSysopFirstName"},
    {&S::DorInfoSysopLastName, "DorInfoSysopLastName"},
    {&S::ChainSysopName, "ChainSysopName"},
    {&S::UsersFilePath, "UsersFilePath"},
    {&S::CallerLogPath, "CallerLogPath"},
    {&S::UsersSysVersion, "UsersSysVersion"},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and keeps the table's
// order.
std::span<const NamedField> SessionFields() { return kFields; }

// A number of 0 comes back as "0" and a flag of -1 as "-1". An empty result means either no field
// or a string field that is empty, so a caller that must tell them apart has to look at the
// variant.
std::string FieldValue(const SessionInfo& session, SessionField field) {
  return std::visit(
      [&](auto member) -> std::string {
        // The choice is made at compile time for each alternative, because a monostate cannot be
        // applied to the session with .* and would not compile in the branches below.
        if constexpr (std::is_same_v<decltype(member), std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(session.*member)>,
                                            std::string>) {
          return session.*member;
        } else {
          return std::to_string(session.*member);
        }
      },
      field);
}

// The address must point at a member of this very `session`: the same member in a copy lies
// elsewhere and gives none. A linear search is enough to decide, as no two members share an
// address.
SessionField FieldAt(const SessionInfo& session, const void* address) {
  for (const NamedField& named : kFields) {
    const bool here = std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<decltype(member), std::monostate>) {
            return false;
          } else {
            // Compared as untyped pointers, since the member may be a string or either width of
            // number while the caller gives only an address.
            return static_cast<const void*>(&(session.*member)) == address;
          }
        },
        named.field);
    if (here) return named.field;
  }
  return {};
}

}  // namespace aph
