// The fix that a warning (or an error) of the programs gives, made as a
// modder makes it, by the letter.
#ifndef TESTS_FOLLOW_ADVICE_H_
#define TESTS_FOLLOW_ADVICE_H_

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

// The fix that a warning gives, made as a modder makes it, by the letter:
// add the spaces, replace the tabs, make the count what it says, write the
// word as it says. False when the warning gives no such fix.
inline bool followAdvice(std::string& text, long long line, const std::string& message) {
  auto lineAt = [&](long long n, std::size_t& begin, std::size_t& end) {
    begin = 0;
    for (long long i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
    end = text.find("\r\n", begin);
  };
  // The fix is the last part of the message; the number it is about, the
  // one after ", not".
  std::size_t colon = message.rfind(": "), semicolon = message.rfind("; ");
  std::size_t cut = semicolon == std::string::npos ? colon
                    : colon == std::string::npos   ? semicolon
                                                   : std::max(colon, semicolon);
  const std::string fix = cut == std::string::npos ? "" : message.substr(cut + 2);
  std::string shown;
  if (std::size_t at = message.find(", not "); at != std::string::npos) {
    shown = message.substr(at + 6, message.find(':', at) - at - 6);
  }
  auto starts = [&](const std::string& words) { return fix.rfind(words, 0) == 0; };
  auto spacesIn = [](const std::string& words) -> std::size_t {
    std::size_t at = words.find_first_of("0123456789o");
    return words.compare(at, 3, "one") == 0 ? 1 : std::stoul(words.substr(at));
  };
  std::size_t begin = 0, end = 0;
  lineAt(starts("make it ") ? std::stol(message.substr(5)) : line, begin, end);
  const std::string body = text.substr(begin, end - begin);
  std::string fixed = body;
  if (starts("add ") && fix.find(" before ") != std::string::npos) {
    std::string number = fix.substr(fix.find(" before ") + 8);
    fixed.insert(fixed.rfind(number), spacesIn(fix.substr(4)), ' ');
  } else if (starts("replace the ") || starts("remove the tab")) {
    std::size_t count = starts("remove") ? 0 : spacesIn(fix.substr(fix.find(" with ")));
    std::size_t number = fixed.rfind(shown), first = fixed.find('\t');
    if (first == std::string::npos || first > number) return false;
    std::string front;
    for (std::size_t i = 0; i < number; ++i) {
      if (i == first) front.append(count, ' ');
      if (fixed[i] != '\t') front += fixed[i];
    }
    fixed = front + fixed.substr(number);
  } else if (starts("make it ")) {  // on the count line the message names
    std::size_t last = fixed.find_last_of("0123456789");
    std::size_t first = fixed.find_last_not_of("0123456789-+", last) + 1;
    fixed.replace(first, last + 1 - first, std::to_string(std::stol(fix.substr(8))));
  } else if (starts("add ") &&
             fix.find(" at the end of the line, then write its number") != std::string::npos) {
    fixed.append(spacesIn(fix.substr(4)), ' ');
    fixed += "0";
  } else if (starts("write \"") && fix.find("\", with a capital C") != std::string::npos) {
    std::string opener = fix.substr(7, fix.find('"', 7) - 7);
    fixed = opener + fixed.substr(opener.size());
  } else if (starts("write \"") && fix.find("\" in capitals") != std::string::npos) {
    std::string keyword = fix.substr(7, fix.find('"', 7) - 7);
    std::string lower = fixed, want = keyword;
    for (std::string* s : {&lower, &want}) {
      for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t at = lower.find(want);
    if (at == std::string::npos) return false;
    fixed.replace(at, keyword.size(), keyword);
  } else if (starts("write ") && !shown.empty() &&
             fix.find_first_not_of("-0123456789", 6) == std::string::npos) {
    fixed.replace(fixed.find(shown), shown.size(), fix.substr(6));
  } else if (starts("remove the space after the ")) {
    std::size_t sign = fixed.find_last_of("+-");
    fixed.erase(sign + 1, fixed.find_first_not_of(" \t", sign + 1) - sign - 1);
  } else if (starts("type the minus sign with the - key")) {
    for (const char* minus : {"\xE2\x88\x92", "\xE2\x80\x93"}) {
      if (std::size_t at = fixed.find(minus); at != std::string::npos) fixed.replace(at, 3, "-");
    }
  } else if (starts("remove those spaces")) {
    fixed.erase(fixed.find_last_not_of(" \t") + 1);
  } else {
    return false;
  }
  if (fixed == body) return false;
  text.replace(begin, end - begin, fixed);
  return true;
}

#endif  // TESTS_FOLLOW_ADVICE_H_
