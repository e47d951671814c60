/*
 * Starts no editor: a call to open one returns a Failure for its path.
 */
#include "frame/watch/text_editor.h"

namespace frame {

bool hasTextEditor() { return false; }

std::optional<Failure> openInTextEditor(const std::string& path) {
  return Failure(path, "no text editor is offered here");
}

}  // namespace frame
