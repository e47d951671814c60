/*
 * Keeps the first listing of each folder, a failed one included, and hands it out again; find()
 * compares the path text exactly, and of() lists only when find() has nothing.
 */
#include "frame/files/folder_listings.h"

#include "frame/files/os_file.h"

namespace frame {

const FolderListing* FolderListings::find(const std::string& folder) const {
  for (const auto& [path, listing] : listed_) {
    if (path == folder) return &listing;
  }
  return nullptr;
}

const FolderListing& FolderListings::of(const std::string& folder) {
  if (const FolderListing* known = find(folder)) return *known;
  FolderListing listing;
  listing.names = listFolder(folder, &listing.error);
  listed_.emplace_back(folder, std::move(listing));
  return listed_.back().second;
}

}  // namespace frame
