// PITHOS.DOC, the guide pithconf's last words send the sysop to: plain text
// for any screen, the same in the demo directory, and its scripted answers
// the ones pithconf takes; pithconf's page gives the same answers and the
// files they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/text_case.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(APHORIUM_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string kGuide = "docs/PITHOS.DOC";

TEST(SysopGuide, TheDemoDirectoryHoldsTheSameGuide) {
  EXPECT_EQ(SourceFile("demo/PITHOS.DOC"), SourceFile(kGuide));
}

// Printable ASCII in CR LF lines, none of which wraps on an 80-column screen.
TEST(SysopGuide, IsPlainTextInCrLfLinesOfEightyColumns) {
  const std::string guide = SourceFile(kGuide);
  ASSERT_FALSE(guide.empty());
  int number = 0;
  for (size_t at = 0; at < guide.size();) {
    ++number;
    const size_t end = guide.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << number << " ends without CR LF";
    const std::string line = guide.substr(at, end - at);
    EXPECT_LT(line.size(), 80u) << "line " << number;
    EXPECT_TRUE(std::ranges::all_of(line, [](char c) { return c >= 32 && c < 127; }))
        << "line " << number;
    at = end + 2;
  }
}

// The numbered lines of the guide's answer file: the number, two blanks,
// the answer, and what it answers after two blanks or more.
std::vector<std::string> ScriptedAnswers(const std::string& guide) {
  static const std::regex numbered(R"(^ +(\d+)  (\S.*)$)");
  std::vector<std::string> answers;
  for (size_t at = 0; at < guide.size();) {
    size_t end = guide.find("\r\n", at);
    if (end == std::string::npos) end = guide.size();
    const std::string line = guide.substr(at, end - at);
    std::smatch match;
    if (std::regex_match(line, match, numbered) && match[1] == std::to_string(answers.size() + 1)) {
      const std::string rest = match[2];
      answers.push_back(rest.substr(0, rest.find("  ")));
    }
    at = end + 2;
  }
  return answers;
}

class SysopGuideScript : public TempDirTest {};

TEST_F(SysopGuideScript, AnswersPithconfInItsOrder) {
  const std::vector<std::string> a = ScriptedAnswers(SourceFile(kGuide));
  ASSERT_EQ(a.size(), 13u);
  std::string input;
  for (const std::string& answer : a) input += answer + "\n";
  const ProgramResult result = RunBuilt("pithconf", {}, Dir(), input);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.output.ends_with("place the BAT files, etc. Thanks!\n")) << result.output;
  EXPECT_EQ(ReadFile("PITHOS.CNF"),
            UpperCase(a[0]) + "\r\n" + a[2] + "\r\n" + a[4] + "\r\n" + a[5] + "\r\n");
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), a[8] + "\r\n" + (a[10] == "1" ? "SEND" : "FILE") + "\r\n");
}

// The lines of each example block in the EXAMPLES section of a man page, as
// they read (roff's \e is a backslash).
std::vector<std::vector<std::string>> ExampleBlocks(const std::string& page) {
  std::vector<std::vector<std::string>> blocks;
  bool inBlock = false;
  std::istringstream lines(page.substr(page.find("\n.SH EXAMPLES\n")));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH ") && line != ".SH EXAMPLES") break;
    if (line == ".EX") {
      blocks.emplace_back();
      inBlock = true;
    } else if (line == ".EE") {
      inBlock = false;
    } else if (inBlock) {
      for (size_t at = line.find("\\e"); at != std::string::npos; at = line.find("\\e", at + 1)) {
        line.replace(at, 2, "\\");
      }
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(SysopGuideScript, ThePithconfPageShowsWhatItsAnswersWrite) {
  const std::vector<std::vector<std::string>> blocks = ExampleBlocks(SourceFile("docs/pithconf.1"));
  ASSERT_EQ(blocks.size(), 3u);
  const std::vector<std::string>& answers = blocks[0];
  EXPECT_EQ(answers, ScriptedAnswers(SourceFile(kGuide)));
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  const ProgramResult result = RunBuilt("pithconf", {}, Dir(), input);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile("PITHOS.CNF"), CrLfLines(blocks[1]));
  EXPECT_EQ(ReadFile("SAGEPICK.CNF"), CrLfLines(blocks[2]));
}

}  // namespace
}  // namespace aph::test
