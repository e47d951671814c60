/*
 * Looks both paths up and compares device and index; a failed look-up gives false.
 */
#include "frame/files/file_identity.h"

namespace frame {

bool sameFile(const std::string& a, const std::string& b) {
  std::optional<FileId> x = identityOf(a), y = identityOf(b);
  return x && y && *x == *y;
}

}  // namespace frame
