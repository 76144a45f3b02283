// The host's libraries keep to their layout, read from the source tree: an
// include of a host header names its library's folder ("core/Plugin.h"), and
// a library's internal/ headers are included only by the library itself, its
// tests (tests/host/LIBRARY) and the benchmarks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSource = STARGARDEN_SOURCE_DIR;

struct Include {
  std::string file;    // relative to the source folder
  std::string header;  // as written between the quotes
};

std::vector<Include> QuotedIncludes() {
  static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<Include> found;
  for (const char* top : {"host", "tests", "bench", "fuzz"})
    for (const auto& entry : fs::recursive_directory_iterator(kSource / top)) {
      const std::string extension = entry.path().extension();
      if (extension != ".h" && extension != ".cpp") continue;
      std::ifstream in(entry.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, include))
          found.push_back({fs::relative(entry.path(), kSource).generic_string(), match[1]});
    }
  return found;
}

std::set<std::string> HostHeaderNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "host"))
    if (entry.path().extension() == ".h") names.insert(entry.path().filename());
  return names;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(HostLayout, IncludesOfHostHeadersNameTheirLibrary) {
  const std::set<std::string> hostHeaders = HostHeaderNames();
  ASSERT_TRUE(hostHeaders.count("Plugin.h"));
  for (const Include& include : QuotedIncludes()) {
    if (include.header.find('/') != std::string::npos) continue;
    EXPECT_FALSE(hostHeaders.count(include.header)) << include.file << " includes \"" << include.header << "\"";
  }
}

TEST(HostLayout, InternalHeadersStayInTheirLibrary) {
  static const std::regex internal(R"(^(\w+)/internal/)");
  int internalIncludes = 0;
  for (const Include& include : QuotedIncludes()) {
    std::smatch match;
    if (!std::regex_search(include.header, match, internal)) continue;
    ++internalIncludes;
    const std::string library = match[1];
    const bool own = StartsWith(include.file, "host/" + library + "/") ||
                     StartsWith(include.file, "tests/host/" + library + "/") || StartsWith(include.file, "bench/");
    EXPECT_TRUE(own) << include.file << " includes " << library << "'s \"" << include.header << "\"";
  }
  EXPECT_GT(internalIncludes, 0);
}

}  // namespace
