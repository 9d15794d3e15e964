#include "tests/support/recording_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace aph::test {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The hex digits after `field` in a /proc status text.
std::string StatusField(const std::string& status, const std::string& field) {
  std::istringstream in(status.substr(status.find(field + ":") + field.size() + 1));
  std::string value;
  in >> value;
  return value;
}

}  // namespace

std::string WriteRecordingShell(const std::string& dir, bool waits) {
  const std::string path = dir + "/recording-shell";
  // Its signal state is read first, by builtins alone: the shell clears its
  // mask once it has started a child. The other records are made by another
  // shell, so that their redirections are not among this one's handles; they
  // are complete once shell.stat is there.
  std::ofstream(path) << "#!/bin/sh\n"
                         "while read -r line; do echo \"$line\"; done < /proc/$$/status"
                         " > shell.status\n"
                         "sh -c 'tty > shell.tty; ls -l /proc/$1/fd > shell.fds;"
                         " cat /proc/$1/stat > shell.stat.new; mv shell.stat.new shell.stat'"
                         " record $$\n"
                      << (waits ? "echo shell ready\nread answer\n" : "");
  chmod(path.c_str(), 0755);
  return path;
}

std::optional<ShellRecord> ReadShellRecord(const std::string& dir) {
  const std::string stat = Contents(dir + "/shell.stat");
  if (stat.empty()) return std::nullopt;
  ShellRecord record;
  std::istringstream(Contents(dir + "/shell.tty")) >> record.tty;
  std::istringstream fds(Contents(dir + "/shell.fds"));
  for (std::string line; std::getline(fds, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t number = line.rfind(' ', arrow - 1) + 1;
    record.handles.emplace_back(std::stoi(line.substr(number, arrow - number)),
                                line.substr(arrow + 4));
  }
  const std::string status = Contents(dir + "/shell.status");
  record.ignored = StatusField(status, "SigIgn");
  record.blocked = StatusField(status, "SigBlk");
  // After the command's name, which may hold blanks: state, parent, group,
  // session, terminal, the terminal's foreground group.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  long parent = 0;
  std::istringstream(stat) >> record.pid;
  fields >> state >> parent >> record.group >> record.session >> record.controllingTty >>
      record.foregroundGroup;
  return record;
}

void ExpectShellHasTheConsoleAlone(const ShellRecord& record, const std::string& console) {
  EXPECT_EQ(record.tty, console);
  for (const auto& [fd, target] : record.handles) {
    if (fd <= 2) {
      EXPECT_EQ(target, console) << fd;
    } else {
      EXPECT_TRUE(target.ends_with("/recording-shell")) << fd << " leads to " << target;
    }
  }
  EXPECT_EQ(record.ignored, "0000000000000000");
  EXPECT_EQ(record.blocked, "0000000000000000");
}

}  // namespace aph::test
