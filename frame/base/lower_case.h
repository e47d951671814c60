// Names lower-cased as a whole, letters beyond ASCII too: the programs
// write every name they make in lower case ("ŁÓDŹ.sc_" builds "łódź.scr"),
// and find a file whatever the case of its letters, as DOS did.
#ifndef FRAME_BASE_LOWER_CASE_H_
#define FRAME_BASE_LOWER_CASE_H_

#include <string>
#include <string_view>

namespace frame {

// `utf8` with each letter in its lower case, one letter for one (the simple
// mapping: 'İ' becomes 'i', not 'i' and a dot). On Windows the system's own
// mapping, the one its file systems compare names by (invariant, so that
// no user's language changes it); elsewhere the Unicode table of
// lower_case_table.h. Bytes that are no UTF-8 stay as they are. The result
// may be shorter or longer in bytes.
std::string lowerCase(std::string_view utf8);

// True when `a` and `b` are equal after lowerCase(): two names of one file
// for DOS. Byte by byte, with nothing allocated, while both are ASCII.
bool equalNameNoCase(std::string_view a, std::string_view b);

}  // namespace frame

#endif  // FRAME_BASE_LOWER_CASE_H_
