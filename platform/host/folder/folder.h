// A host folder as a drive: real names, each directory's entries in byte
// order of their names, attributes and stamps made from the host's.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/drives.h"
#include "platform/host/name_index.h"

// An entry as listed: its name, and whether it is a directory, and hidden;
// the rest of its attribute, its stamp and its size once examined, which a
// walk does for all the entries of a directory, a look-up of one name for
// that one (ExamineEntry). One found gone then is passed over.
struct FolderEntry {
    std::string name;
    uint8_t attribute;
    bool examined;
    bool gone;
    uint32_t dateTime;
    uint64_t size;
};

// What the system tells a directory by, as it stood when it was last read,
// and how a change in it is learnt of: a record of the system's own
// (linux/ or windows/folder_reading.cpp), made by TrackListing.
struct FolderIdentity;
struct FolderIdentityDrop {  // freed there too, where its size is known
    void operator()(FolderIdentity* identity) const;
};

// One directory as last read, kept while it holds: read again when the
// system reports a change in it, or when its identity differs at a use; a
// listing read within moments of a change is not trusted to show it all and
// is read again at its next use.
struct FolderListing {
    std::string host;
    bool present;  // false: gone, or no directory
    std::unique_ptr<FolderIdentity, FolderIdentityDrop> identity;
    bool settled;
    uint32_t generation;
    uint32_t dots;  // 2 when the listing begins with "." and "..", else 0
    std::vector<FolderEntry> entries;
    // Why the last reading could not list the directory, or some of its
    // entries; "" when it could. The line on standard error that says so
    // is written once a run (told).
    std::string failure;
    bool told;
    // The entries by name, ASCII case folded, as of the reading `indexed`
    // (search.cpp makes it at the first look-up after each reading).
    NameIndex byName;
    uint32_t indexed;
};

struct FolderDrive {
    std::string root;
    char letter;
    std::vector<std::unique_ptr<FolderListing>> listings;
    std::unordered_map<std::string, uint32_t> listingOfHost;
    // DOS directory -> its listing: a search of a known directory costs one
    // hash of its DOS path.
    std::unordered_map<std::string, uint32_t> listingOfPath;
    std::vector<std::string> patterns;
    std::unordered_map<std::string, uint32_t> patternNumber;
};

// Listings (listing.cpp).
uint32_t FolderListingOf(FolderDrive& drive, const std::string& host);
// The system's reading of listings (linux/ or windows/folder_reading.cpp):
// a listing made is made known to it and given its identity; the listing as
// the directory is now, checked and read again if it changed, its entries
// examined at the reading where the whole of it is wanted (a walk); an
// entry examined, false when it is gone.
void TrackListing(FolderListing& listing);
FolderListing& CurrentListing(FolderDrive& drive, uint32_t number, bool whole);
bool ExamineEntry(FolderListing& listing, FolderEntry& entry);
// The directory is gone, or no directory: its listing empties.
void ListingGone(FolderListing& listing);
// Packed DOS date-time of a host time, in local time, within 1980 to 2107.
uint32_t PackedDateTime(int64_t t);

FolderDrive* OpenFolder(const std::string& root, char letter);
// The root read at once; false and the reason when it cannot be listed.
bool FolderListable(FolderDrive& drive, std::string& why);
uint16_t FolderFindFirst(FolderDrive& drive, const DosPath& path, uint8_t mask, SearchRecord& record);
uint16_t FolderFindNext(FolderDrive& drive, SearchRecord& record);
uint16_t FolderAttributes(FolderDrive& drive, const DosPath& path, uint8_t& attribute);
// The host path and attribute of the entry that a DOS path names; the DOS
// error code (2 or 3) when there is none.
uint16_t FolderFileOf(FolderDrive& drive, const DosPath& path, std::string& host, uint8_t& attribute);
// The same by the listings as they were last read, with no look at the
// directories: false where the path's directory has not been listed or
// the name was not in it. An open by it learns from the open whether the
// file is there still.
bool FolderKnownFileOf(FolderDrive& drive, const DosPath& path, std::string& host, uint8_t& attribute);
