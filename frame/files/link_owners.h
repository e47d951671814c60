// Whose symbolic links a run follows (POSIX). A link is trusted when it
// belongs to the user who runs the program or to root: a link that another
// user planted in a folder both may write must neither lead a replace to a
// file of the runner's elsewhere, nor hand the run a file that only the
// runner may read (its numbers would land in the file written). Stricter
// than the kernel's protected links on purpose: those still follow a link
// of the folder's owner, who is the one that planted it in a shared folder.
//
// Both calls throw Failure naming `path` for a link of another user, with
// ELOOP, as an open that may not follow a link fails: "is a symbolic link
// of user 'nobody' (65534), not of you or root: it is not followed, and
// nothing is replaced", or "leads through the symbolic link 'LINK', which
// is one ...". Not for use outside the file layer: File::openForReading(),
// Folder::open() and followLinks() call them.
#ifndef FRAME_FILES_LINK_OWNERS_H_
#define FRAME_FILES_LINK_OWNERS_H_

#include <optional>
#include <string>

#include "frame/files/file_identity.h"

namespace frame {
namespace os {

// Throws for `link`, a link of the user `owner` met on the way to `path`,
// unless that user is trusted.
void refuseForeignLink(const std::string& path, const std::string& link, unsigned owner);

// Looks at every symbolic link on the way to `path`: each folder of it that
// is a link, the last part too, and, in turn, every link on the way to
// where each of them leads. Throws for one that is not trusted, and for a
// chain of more than 40 links. Returns who `path` leads to, or nullopt when
// nothing is there or it is out of reach (the open that follows says so).
// A look that fails otherwise throws Failure naming `path`.
std::optional<FileId> trustedWay(const std::string& path);

}  // namespace os
}  // namespace frame

#endif  // FRAME_FILES_LINK_OWNERS_H_
