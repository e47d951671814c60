#include "frame/files/file_names.h"

namespace frame {

// NTFS and FAT find a name in any letter case, as DOS did.
bool foldersFoundInAnyCase() { return true; }

}  // namespace frame
