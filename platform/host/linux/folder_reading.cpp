// Reading a host directory into a listing on Linux, and keeping it: a walk
// goes over the same directories again and again. Each directory is watched
// (inotify) before it is read: the kernel tells of its changes, a file's
// changed in place too, and raises SIGIO when it does, so a search of it
// makes no system call at all. Past the watches the system allows, a
// directory is checked by one stat at each use: its device, inode and times
// tell whether its entries changed, unless it changed moments before it was
// read, within the file system clock's tick, and then it is read again at
// each use until it settles. A program that does not ask for every change
// (WatchDrives) watches only such directories, and only when there are many.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/directory.h"
#include "platform/host/folder/folder.h"

static const uint32_t WatchEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// A directory as Linux tells it: watched, it is known to be unchanged until
// the kernel reports otherwise; unwatched, by its device, inode and times.
struct FolderIdentity {
    int watch;   // inotify watch, or -1
    bool stale;  // a change was reported since the last reading
    dev_t device;
    ino_t inode;
    struct timespec modified, changed;
};

void FolderIdentityDrop::operator()(FolderIdentity* identity) const { delete identity; }

static int Notify = -2;  // the inotify descriptor; -2 before the first use, -1 when there is none
static volatile sig_atomic_t NotifyPending;
static int WatchesLeft;  // a share of the user's watches; the rest are others'
static std::unordered_map<int, std::vector<FolderListing*>> Watched;
static std::vector<FolderListing*> AllListings;

static void OnNotify(int) { NotifyPending = 1; }

// The kernel's teardown of an inotify instance takes some milliseconds of
// wall time at its last close, which the program's exit would wait on. A
// child is given the last reference instead: it lets go of everything else
// at once, waits until the program has ended, and only then closes it.
static void HandOffWatches() {
    int ended[2];
    if (Notify < 0 || pipe2(ended, O_CLOEXEC) != 0) return;
    pid_t child = fork();
    if (child == 0) {
        unsigned low = (unsigned)std::min(Notify, ended[0]), high = (unsigned)std::max(Notify, ended[0]);
        bool closed = (low == 0 || close_range(0, low - 1, 0) == 0) &&
                      (high == low + 1 || close_range(low + 1, high - 1, 0) == 0) &&
                      close_range(high + 1, ~0u, 0) == 0;
        for (unsigned fd = 0; !closed && fd < 1024; fd++)
            if (fd != low && fd != high) close((int)fd);
        char byte;
        while (read(ended[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(Notify);
        _exit(0);
    }
    close(ended[0]);
    if (child > 0) close(Notify);
    Notify = -1;
    // ended[1] closes with the program's exit: the child's cue.
}

static bool NotifyReady() {
    if (Notify != -2) return Notify >= 0;
    Notify = -1;
    // DOS_DRIVE_WATCHES caps the watches, as DOS_HEAP_BYTES caps the heap,
    // so that tests can reach the directories checked by stat.
    long cap = 8192;
    if (const char* text = getenv("DOS_DRIVE_WATCHES")) cap = strtol(text, nullptr, 10);
    if (cap <= 0) return false;
    Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Notify < 0) return false;
    struct sigaction action = {};
    action.sa_handler = OnNotify;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGIO, &action, nullptr) != 0 || fcntl(Notify, F_SETOWN, getpid()) != 0 ||
        fcntl(Notify, F_SETFL, O_NONBLOCK | O_ASYNC) != 0) {
        close(Notify);
        Notify = -1;
        return false;
    }
    atexit(HandOffWatches);
    long most = 8192;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_user_watches", "r")) {
        if (fscanf(f, "%ld", &most) != 1) most = 8192;
        fclose(f);
    }
    WatchesLeft = (int)std::min(cap, most / 4);
    return true;
}

static void Unwatch(FolderListing& listing, bool dropped) {
    FolderIdentity& id = *listing.identity;
    auto found = Watched.find(id.watch);
    id.watch = -1;
    if (found == Watched.end()) return;
    std::vector<FolderListing*>& sharing = found->second;
    sharing.erase(std::remove(sharing.begin(), sharing.end(), &listing), sharing.end());
    if (!sharing.empty()) return;
    if (!dropped) inotify_rm_watch(Notify, found->first);
    Watched.erase(found);
    WatchesLeft++;
}

// Watched before it is read, so no change after the reading goes unseen.
static void Watch(FolderListing& listing) {
    FolderIdentity& id = *listing.identity;
    if (!NotifyReady() || (id.watch < 0 && WatchesLeft <= 0)) return;
    int wd = inotify_add_watch(Notify, listing.host.c_str(), WatchEvents);
    if (wd == id.watch) return;
    if (id.watch >= 0) Unwatch(listing, false);
    if (wd < 0) return;
    std::vector<FolderListing*>& sharing = Watched[wd];
    if (sharing.empty()) WatchesLeft--;
    sharing.push_back(&listing);
    id.watch = wd;
}

// A directory moved or gone takes the paths below it along.
static void StaleBelow(const std::string& host) {
    std::string prefix = host.back() == '/' ? host : host + "/";
    for (FolderListing* l : AllListings)
        if (l->host.compare(0, prefix.size(), prefix) == 0) l->identity->stale = true;
}

void TrackListing(FolderListing& listing) {
    listing.identity.reset(new FolderIdentity{-1, true, 0, 0, {}, {}});
    AllListings.push_back(&listing);
}

static void TakeNotices() {
    NotifyPending = 0;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(Notify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event* e = (const struct inotify_event*)(buffer + at);
            at += (ssize_t)(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                for (FolderListing* l : AllListings) l->identity->stale = true;
                continue;
            }
            auto found = Watched.find(e->wd);
            if (found == Watched.end()) continue;
            std::vector<FolderListing*> sharing = found->second;
            for (FolderListing* l : sharing) {
                l->identity->stale = true;
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) StaleBelow(l->host);
                if (e->mask & IN_IGNORED) Unwatch(*l, true);
            }
        }
    }
}

// A directory changed less than this long before it was read may have
// changed again within the same tick of the file system's clock.
static const long SettleNanoseconds = 1000000000L;

static bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

static void NoteIdentity(FolderListing& listing, const struct stat& st, const struct timespec& readAt) {
    FolderIdentity& id = *listing.identity;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    struct timespec latest = Before(st.st_mtim, st.st_ctim) ? st.st_ctim : st.st_mtim;
    latest.tv_sec += SettleNanoseconds / 1000000000L;
    listing.settled = Before(latest, readAt);
}

// An entry's facts from its own stat.
static void Examined(FolderEntry& entry, const struct stat& st, bool dot) {
    bool directory = S_ISDIR(st.st_mode);
    entry.attribute = directory ? AttrDirectory : 0;
    if (!dot) {
        if ((st.st_mode & 0222) == 0) entry.attribute |= AttrReadOnly;
        if (entry.name[0] == '.') entry.attribute |= AttrHidden;
    }
    entry.dateTime = PackedDateTime(st.st_mtim.tv_sec);
    entry.size = directory ? 0 : (uint64_t)st.st_size;
    entry.examined = true;
    entry.gone = false;
}

static void AddEntry(FolderListing& listing, const char* name, const struct stat& st, bool dot) {
    listing.entries.emplace_back();
    FolderEntry& entry = listing.entries.back();
    entry.name = name;
    Examined(entry, st, dot);
}

// An entry by what the directory's records tell: its name and kind.
static void AddNamed(FolderListing& listing, const char* name, bool directory) {
    listing.entries.emplace_back();
    FolderEntry& entry = listing.entries.back();
    entry.name = name;
    entry.attribute = (directory ? AttrDirectory : 0) | (name[0] == '.' ? AttrHidden : 0);
    entry.examined = entry.gone = false;
    entry.dateTime = 0;
    entry.size = 0;
}

// Examined after the reading, by its path: the directory is closed by then.
// One no longer there, or no longer of its kind, is gone; one that cannot
// be examined leaves the directory not wholly read, as at a reading.
bool ExamineEntry(FolderListing& listing, FolderEntry& entry) {
    if (entry.examined) return !entry.gone;
    std::string path = listing.host.back() == '/' ? listing.host + entry.name : listing.host + "/" + entry.name;
    bool directory = (entry.attribute & AttrDirectory) != 0;
    struct stat st;
    int error = lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (error == 0 && S_ISDIR(st.st_mode) == directory && (directory || S_ISREG(st.st_mode))) {
        Examined(entry, st, false);
        return true;
    }
    entry.examined = entry.gone = true;
    if (error != 0 && error != ENOENT && error != ENOTDIR && listing.failure.empty())
        listing.failure = strerror(error);
    return false;
}

static bool IsDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// The entries after "." and ".." in byte order of their names: their
// numbers are sorted, and each entry then moved once.
static void SortByName(FolderListing& listing) {
    std::vector<FolderEntry>& entries = listing.entries;
    static std::vector<uint32_t> order;
    order.clear();
    for (uint32_t i = listing.dots; i < entries.size(); i++) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return entries[a].name < entries[b].name; });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (uint32_t i = 0; i < listing.dots; i++) sorted.push_back(std::move(entries[i]));
    for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
    entries.swap(sorted);
}

static void ReadEntries(FolderListing& listing, bool atRoot, bool whole) {
    struct timespec readAt;
    clock_gettime(CLOCK_REALTIME, &readAt);
    listing.identity->stale = false;
    listing.generation++;
    listing.entries.clear();
    listing.dots = 0;
    listing.present = false;
    listing.failure.clear();
    struct stat st;
    int fd = open(listing.host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A directory that is there but cannot be read holds nothing.
        int error = errno;
        if (lstat(listing.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            listing.present = true;
            listing.failure = strerror(error);
            NoteIdentity(listing, st, readAt);
        }
        return;
    }
    if (fstat(fd, &st) != 0) {
        close(fd);
        return;
    }
    listing.present = true;
    NoteIdentity(listing, st, readAt);
    struct stat parent;
    if (!atRoot && fstatat(fd, "..", &parent, 0) == 0) {
        AddEntry(listing, ".", st, true);
        AddEntry(listing, "..", parent, true);
        listing.dots = 2;
    }
    // The kernel's records read straight: fdopendir would cost a stat and
    // two fcntl calls more for each directory.
    // Entries that cannot be examined (a directory that may be read but not
    // entered) are left out, and the directory counts as unreadable; one gone
    // since the reading began is simply gone. Where the whole directory is
    // not wanted (a look-up of a name in it) the entries whose kind the
    // records tell wait for their examination, once the first has shown
    // that the directory may be entered; a path too long for a stat of its
    // own is examined here.
    alignas(struct dirent64) static char records[32768];
    int error = 0;
    bool lazy = !whole && listing.host.size() + 2 + NAME_MAX < PATH_MAX;
    bool entered = false;
    for (;;) {
        ssize_t n = getdents64(fd, records, sizeof records);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        size_t count = 0;
        for (ssize_t at = 0; at < n; at += ((const struct dirent64*)(records + at))->d_reclen) count++;
        listing.entries.reserve(listing.entries.size() + count);
        for (ssize_t at = 0; at < n;) {
            const struct dirent64* d = (const struct dirent64*)(records + at);
            at += d->d_reclen;
            if (IsDots(d->d_name) || strchr(d->d_name, '\\') != nullptr) continue;
            if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG && d->d_type != DT_DIR) continue;
            if (lazy && entered && d->d_type != DT_UNKNOWN) {
                AddNamed(listing, d->d_name, d->d_type == DT_DIR);
                continue;
            }
            struct stat entry;
            if (fstatat(fd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT && error == 0) error = errno;
                continue;
            }
            entered = true;
            if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)) continue;
            AddEntry(listing, d->d_name, entry, false);
        }
    }
    if (error != 0) listing.failure = strerror(error);
    close(fd);
    SortByName(listing);
}

// Whether every directory is watched; else only those that changed moments
// before they were read, and only when there are many.
static bool EveryChangeWatched;

// What was read before is read again, watched, at its next use.
void WatchDrives() {
    EveryChangeWatched = true;
    for (FolderListing* l : AllListings)
        if (l->identity->watch < 0) l->identity->stale = true;
}

// A directory changed moments before it was read is read again at each use,
// until it settles, where only such directories are watched and while the
// entries so read in the run stay within this many: a stat each, where the
// first watch costs an inotify instance. So a small tree made just now (a
// folder unpacked, a test's fixture) is watched not at all.
static const size_t RereadEntries = 1024;
static size_t Reread;

// A directory is watched before it is read, so that no change after the
// reading goes unseen: a file grown or stamped anew in place too, which its
// directory's stat does not tell. Past the watches there are, a directory is
// checked by its stat. Where only unsettled directories are watched, one
// past the budget above is watched from then on, and read again, watched,
// at its next use.
static void ReadListing(FolderListing& listing, bool atRoot, bool whole) {
    FolderIdentity& id = *listing.identity;
    if (id.watch >= 0 || EveryChangeWatched) Watch(listing);
    ReadEntries(listing, atRoot, whole);
    if (EveryChangeWatched || listing.settled || !listing.present || id.watch >= 0) return;
    if (Notify < 0 && Reread + listing.entries.size() <= RereadEntries) {
        Reread += listing.entries.size();
        return;
    }
    Watch(listing);
    if (id.watch >= 0) id.stale = true;
}

FolderListing& CurrentListing(FolderDrive& drive, uint32_t number, bool whole) {
    if (NotifyPending) TakeNotices();
    FolderListing& listing = *drive.listings[number];
    const FolderIdentity& id = *listing.identity;
    if (id.watch >= 0 && !id.stale) return listing;
    // Never read yet: the reading itself finds out whether it is a directory.
    if (listing.generation == 0) {
        ReadListing(listing, listing.host == drive.root, whole);
        return listing;
    }
    struct stat st;
    if (lstat(listing.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (id.watch >= 0) Unwatch(listing, false);
        ListingGone(listing);
        return listing;
    }
    if (id.stale || !listing.settled || !listing.present || st.st_dev != id.device || st.st_ino != id.inode ||
        !SameTime(st.st_mtim, id.modified) || !SameTime(st.st_ctim, id.changed))
        ReadListing(listing, listing.host == drive.root, whole);
    return listing;
}
