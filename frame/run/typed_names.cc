#include "frame/run/typed_names.h"

#include <algorithm>

namespace frame {

std::string typedName(std::string_view line) {
  auto trim = [](std::string_view s) {
    std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return std::string_view();
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
  };
  line = trim(line);
  if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
      line.back() == line.front()) {
    line = line.substr(1, line.size() - 2);
  }
  return std::string(line);
}

std::vector<std::string> typedNames(std::string_view line) {
  // No quotes, or one pair around the whole: one name, spaces and all.
  std::size_t quotes = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
  std::string whole = typedName(line);
  if (quotes < 2 || whole.find('"') == std::string::npos) return {whole};
  // Several files dragged in: each in quotes, or bare where it holds no
  // space (Windows quotes only those that do).
  std::vector<std::string> names;
  std::string word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      if (quoted || !word.empty()) names.push_back(word);
      word.clear();
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (!word.empty()) names.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) names.push_back(word);
  return names;
}

}  // namespace frame
