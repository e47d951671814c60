// The names in a line typed or pasted at the prompt, as a console, Explorer
// and a terminal hand them over.
#ifndef FRAME_RUN_TYPED_NAMES_H_
#define FRAME_RUN_TYPED_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

namespace frame {

// A file name as typed or pasted at the prompt: without the spaces and tabs
// around it and one pair of double quotes around it (Explorer's "Copy as
// path" and a file dragged into a console window add them), or of single
// quotes (as some terminals paste a dragged file).
std::string typedName(std::string_view line);

// The names in a line typed or pasted at the prompt: several files dragged
// into a console window come each in double quotes, separated by spaces
// ("a.sc_" "b c.sc_"); a line without quotes is one name, spaces and all
// (typedName()). An empty line gives one empty name: it names no file.
std::vector<std::string> typedNames(std::string_view line);

}  // namespace frame

#endif  // FRAME_RUN_TYPED_NAMES_H_
