// Listings of host directories, as the system's own reading (os.h) fills
// them: found by host path, searched by name.
#include "platform/host/folder/folder.h"
#include "platform/host/os.h"

// Files of one tree share few stamps, as unpacked or installed together,
// and a local time costs the C library hundreds of instructions: the last
// stamps packed are kept by their time.
const uint32_t StampsKept = 256;
static struct {
    int64_t t;
    uint32_t packed;
    bool kept;
} KeptStamps[StampsKept];

static uint32_t PackedOnce(int64_t t);

uint32_t PackedDateTime(int64_t t) {
    auto& kept = KeptStamps[(uint64_t)t * 0x9E3779B97F4A7C15u >> 56];
    if (!kept.kept || kept.t != t) {
        kept.t = t;
        kept.packed = PackedOnce(t);
        kept.kept = true;
    }
    return kept.packed;
}

static uint32_t PackedOnce(int64_t t) {
    struct tm local;
    if (!HostLocalTime(t, local)) return t < 0 ? 0x00210000u : 0xFF9FBF7Du;
    int year = local.tm_year + 1900;
    if (year < 1980) return 0x00210000u;  // 1980-01-01 00:00:00
    if (year > 2107) return 0xFF9FBF7Du;  // 2107-12-31 23:59:58
    uint32_t date = (uint32_t)(year - 1980) << 9 | (uint32_t)(local.tm_mon + 1) << 5 | (uint32_t)local.tm_mday;
    uint32_t time = (uint32_t)local.tm_hour << 11 | (uint32_t)local.tm_min << 5 | (uint32_t)(local.tm_sec / 2);
    return date << 16 | time;
}

uint32_t FolderListingOf(FolderDrive& drive, const std::string& host) {
    auto known = drive.listingOfHost.find(host);
    if (known != drive.listingOfHost.end()) return known->second;
    uint32_t number = (uint32_t)drive.listings.size();
    std::unique_ptr<FolderListing> listing(new FolderListing());
    listing->host = host;
    listing->settled = false;
    listing->present = false;
    listing->told = false;
    TrackListing(*listing);
    drive.listings.push_back(std::move(listing));
    drive.listingOfHost[host] = number;
    return number;
}

void ListingGone(FolderListing& listing) {
    if (listing.present || !listing.entries.empty()) {
        listing.generation++;
        listing.entries.clear();
        listing.dots = 0;
    }
    listing.present = false;
    listing.settled = false;
    listing.failure.clear();
}
