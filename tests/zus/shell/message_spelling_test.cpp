// The programs' texts spell ż and ź as the words have them: every string literal of the sources
// is read (ż and ź as the stored texts write them, "x`" and "z`", or as UTF-8), and a word that is
// one of the programs' own words with the other of the two letters fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The programs' own words with ż or ź, as they are spelt (lower case, UTF-8).
const char* const kWords[] = {
    // with ż
    "może", "można", "należy", "że", "żadnych", "żadnej", "żadnego", "żaden", "też", "także",
    "już", "niż", "użyć", "używany", "używana", "używane", "użyciu", "użycie", "użyje", "użytkownika",
    "bieżący", "bieżącego", "bieżącej", "bieżących", "bież", "staż", "stażu", "niemożliwe",
    "możliwości", "obniżki", "obniżka", "obniżenia", "nadużycie", "gdyż", "dużo", "duża", "wyrażenie",
    "wyrażenia", "wskaże", "powyżej", "pomnożyć", "pomnożona", "każdorazowym", "rozbieżność",
    "założony", "nałożono", "żądanie", "zależy",
    // with ź
    "sprawdź", "wprowadź", "wyjdź", "przejdź", "później", "późniejsza", "październik", "bądź", "źle",
    "źródło", "źródłowy", "woźniak", "wejdź"};

const std::string kSmallZDot = "\xC5\xBC";   // ż
const std::string kSmallZAcute = "\xC5\xBA"; // ź

// ż and ź of a text, whether stored ("x`", "z`" and their capitals) or in UTF-8, in lower-case
// UTF-8; other letters as they stand, ASCII capitals in lower case.
std::string canonical(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool stored = i + 1 < s.size() && s[i + 1] == '`';
    if (stored && (c == 'x' || c == 'X')) {
      out += kSmallZDot;
      ++i;
    } else if (stored && (c == 'z' || c == 'Z')) {
      out += kSmallZAcute;
      ++i;
    } else if (s.compare(i, 2, "\xC5\xBB") == 0) {  // Ż
      out += kSmallZDot;
      ++i;
    } else if (s.compare(i, 2, "\xC5\xB9") == 0) {  // Ź
      out += kSmallZAcute;
      ++i;
    } else {
      out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return out;
}

// A word with ż and ź both written as one mark: the form two spellings share.
std::string eitherZ(std::string w) {
  for (const std::string& z : {kSmallZDot, kSmallZAcute})
    for (size_t at; (at = w.find(z)) != std::string::npos;) w.replace(at, z.size(), "#");
  return w;
}

bool wordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '`' || c >= 0x80;
}

// The string literals of a C++ source, with the line each begins on; comments are passed by.
std::vector<std::pair<int, std::string>> literals(const std::string& src) {
  std::vector<std::pair<int, std::string>> out;
  int line = 1;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '\n') ++line;
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      ++line;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
        if (src[i] == '\n') ++line;
      ++i;
    } else if (c == '\'') {
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
    } else if (c == '"') {
      const int start = line;
      std::string text;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] == '\\' && i + 1 < src.size()) ++i;
        if (src[i] == '\n') ++line;
        text += src[i];
      }
      out.emplace_back(start, text);
    }
  }
  return out;
}

TEST(MessageSpelling, NoWordOfTheProgramsMixesUpZDotAndZAcute) {
  std::map<std::string, std::string> spelling;  // the shared form -> the right spelling
  for (const char* w : kWords) spelling[eitherZ(w)] = w;

  std::vector<std::string> wrong;
  size_t textsRead = 0;
  for (const char* dir : {"apps", "console", "patch", "runtime", "suite", "zus"}) {
    const fs::path root = fs::path(ZEF_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream all;
      all << in.rdbuf();
      for (const auto& [line, text] : literals(all.str())) {
        ++textsRead;
        for (size_t i = 0; i < text.size();) {
          if (!wordChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
          }
          size_t end = i;
          while (end < text.size() && wordChar(static_cast<unsigned char>(text[end]))) ++end;
          const std::string word = canonical(text.substr(i, end - i));
          auto known = spelling.find(eitherZ(word));
          if (known != spelling.end() && known->second != word)
            wrong.push_back(fs::relative(e.path(), ZEF_SOURCE_DIR).string() + ":" + std::to_string(line) +
                            ": \"" + word + "\" (" + known->second + ")");
          i = end;
        }
      }
    }
  }
  EXPECT_GT(textsRead, 1000u);  // the sources were found and read
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// The reading itself: a stored ź where ż belongs is found, in a capital too, and not in a comment.
TEST(MessageSpelling, TheReadingFindsAStoredZAcuteInAWordWithZDot) {
  const auto found = literals("// \"moz`e\" in a comment\nf(\"Zapis moz`e nie\", 'x'); /* \"Mox`e\" */ g(\"Z`E\");\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, 2);
  EXPECT_EQ(canonical("Moz`e"), "mo" + kSmallZAcute + "e");
  EXPECT_EQ(eitherZ(canonical("moz`e")), eitherZ(canonical("mox`e")));
  EXPECT_NE(canonical("moz`e"), canonical("mox`e"));
  EXPECT_EQ(canonical("Z`E"), kSmallZAcute + "e");
}

}  // namespace
