#include "frame/files/file_names.h"

namespace frame {

// POSIX file systems tell letter case apart: the look-up finds each folder.
bool foldersFoundInAnyCase() { return false; }

}  // namespace frame
