#include "frame/watch/text_editor.h"

namespace frame {

std::optional<std::string> commandLineArgument(const std::string& arg) {
  if (arg.find('"') != std::string::npos) return std::nullopt;
  // Backslashes count only before a quote: 2n of them there read back as
  // n, and the quote then ends the argument.
  std::size_t last = arg.find_last_not_of('\\');
  std::size_t ending = last == std::string::npos ? arg.size() : arg.size() - last - 1;
  return "\"" + arg + std::string(ending, '\\') + "\"";
}

}  // namespace frame
