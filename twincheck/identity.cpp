// Each file found is identified once, and its digest kept; a
// digest met again is checked by the two identities themselves, so that a
// digest's chance likeness never joins two files. A file left to the open
// that reads it (twincheck/resolve.cpp) is opened here only where it is
// never read, or where it is about to be told another line's file.
#include "twincheck/identity.h"
#include "common/console.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "twincheck/checker.h"
#include "twincheck/resolve.h"
#include "twincheck/run_parts.h"
#include "twincheck/run_store.h"

static const uint16_t DigestBlock = 64;

// Drive pairs already told, a bit per second letter.
static uint32_t Told[26];

static void Mix(uint32_t& h, uint32_t v) {
    for (int i = 0; i < 4; i++) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
}

// Files with clusters by where their chain ends, which entries sharing
// clusters share too; the rest by their entry. Never 0.
static uint32_t Digest(const FileIdentity& id) {
    uint32_t h = 2166136261u;
    Mix(h, id.kind);
    for (int i = 0; i < 4; i++) Mix(h, id.medium[i]);
    if (id.chain != 0) {
        Mix(h, id.chain);
    } else {
        for (int i = 0; i < 3; i++) Mix(h, id.entry[i]);
    }
    return h != 0 ? h : 1;
}

// False when the identity is not known; status: what FileIdentify said.
static bool IdentityOfPath(const ShortString& path, FileIdentity& id, FileStatus& status) {
    status = FileIdentify(path, id);
    return status == FileDone && id.kind != IdentityUnknown;
}

static bool IdentityOf(uint16_t index, FileIdentity& id, FileStatus& status) {
    ShortString path;
    LoadRunPath(index, path);
    return IdentityOfPath(path, id, status);
}

// By the path found, which a run checked in parts keeps in place of the line.
static char LetterOf(uint16_t index) {
    ShortString path;
    LoadRunPath(index, path);
    return path.chars[0];
}

static void PutDrive(char letter) {
    PutChar((uint8_t)letter);
    PutChar(':');
}

// Told with the verdicts; a removal script has no place for it.
static void TellDrives(char a, char b) {
    if (ScriptWanted || a == b || a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return;
    if (Told[a - 'A'] >> (b - 'A') & 1) return;
    Told[a - 'A'] |= 1u << (b - 'A');
    Told[b - 'A'] |= 1u << (a - 'A');
    DriveKinship kin = KinshipOfDrives(a, b);
    if (kin == DrivesApart && KinshipOfDrives(b, a) == DriveWithin) {
        char c = a;
        a = b;
        b = c;
        kin = DriveWithin;
    }
    if (kin == DrivesApart) return;
    Put("Drive ");
    PutDrive(b);
    Put(kin == DrivesOne ? " is drive " : " is a directory of drive ");
    PutDrive(a);
    Put(kin == DrivesOne ? " by another letter" : "");
    EndLine();
}

static void Mark(uint16_t index, uint8_t verdict) {
    RunFile file = LoadRunFile(index);
    file.verdict = verdict;
    file.group = 0;
    SaveRunFile(index, file);
}

// A file left to its open, opened now where its verdict cannot wait for
// its reading: false, and its verdict set, where it is not there as the
// report gives it.
static bool Opened(uint16_t index) {
    uint16_t handle;
    uint8_t verdict;
    FileStatus status = OpenRunFile(index, handle, verdict);
    if (status == FileDone) {
        FileClose(handle);
        return true;
    }
    Mark(index, status == FileNoHandle ? VerdictUnread(index, false) : verdict);
    return false;
}

void FindSameFiles(uint16_t from, uint16_t first) {
    uint32_t digests[DigestBlock];
    for (uint16_t i = from; i < RunFileCount(); i++) {
        uint16_t place = (uint16_t)(first + (i - from));
        FileIdentity id{};
        uint32_t digest = 0;
        RunFile file = LoadRunFile(i);
        bool unopened = file.verdict == VerdictToOpen;
        if (unopened) Mark(i, VerdictToCompare);
        // An empty file is never read: it is looked for now.
        if (unopened && file.sizeLow == 0 && file.sizeHigh == 0) {
            unopened = false;
            Opened(i);
        }
        FileStatus status = FileDone;
        if (LoadRunFile(i).verdict == VerdictToCompare && IdentityOf(i, id, status)) digest = Digest(id);
        // There, but damaged: on DOS a chain too short for the size, which
        // the kernel would read on through clusters of no such file.
        if (status == FileUnreadable && id.kind != IdentityUnknown) Mark(i, VerdictUnreadable);
        SaveIdentity(place, digest);
        if (digest == 0) continue;
        bool placed = false;
        for (uint16_t at = 0; at < place && !placed; at = (uint16_t)(at + DigestBlock)) {
            uint16_t n = (uint16_t)(place - at < DigestBlock ? place - at : DigestBlock);
            LoadIdentities(at, n, digests);
            for (uint16_t k = 0; k < n && !placed; k++) {
                if (digests[k] != digest) continue;
                uint16_t q = (uint16_t)(at + k);
                uint16_t j = (uint16_t)(from + (q - first));
                FileIdentity earlier;
                char letter;
                if (q >= first) {
                    if (!IdentityOf(j, earlier, status)) continue;
                    letter = LetterOf(j);
                } else {
                    ShortString path;
                    if (!PathAtPlace(q, path) || !IdentityOfPath(path, earlier, status)) {
                        // An earlier part's file no longer known: this one may be it.
                        Mark(i, VerdictUnchecked);
                        placed = true;
                        continue;
                    }
                    letter = path.chars[0];
                }
                FileKinship kin = KinshipOf(earlier, id);
                // Told one with another only once it is found there.
                if (kin != FilesApart && unopened) {
                    unopened = false;
                    if (!Opened(i)) {
                        SaveIdentity(place, 0);
                        placed = true;
                        continue;
                    }
                }
                if (kin == FilesOne) {
                    Mark(i, VerdictSameFile);
                    TellDrives(letter, LetterOf(i));
                    placed = true;
                } else if (kin == FilesCrossLinked) {
                    Mark(i, VerdictCrossLinked);
                    if (q >= first)
                        Mark(j, VerdictCrossLinked);
                    else
                        MarkPlaceCrossLinked(q);
                    placed = true;
                }
            }
        }
    }
}
