// Each file found is opened once for its identity, and its digest kept; a
// digest met again is checked by the two identities themselves, so that a
// digest's chance likeness never joins two files.
#include "twincheck/identity.h"
#include "common/console.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "twincheck/checker.h"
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

static bool IdentityOf(uint16_t index, FileIdentity& id) {
    ShortString path;
    LoadRunPath(index, path);
    uint16_t handle;
    if (FileOpenIdentified(path, handle, id) != FileDone) return false;
    FileClose(handle);
    return id.kind != IdentityUnknown;
}

static char LetterOf(uint16_t index) {
    ReportLine line;
    LoadRunLine(index, line);
    return line.chars[0];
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

void FindSameFiles() {
    uint16_t count = RunFileCount();
    uint32_t digests[DigestBlock];
    for (uint16_t i = 0; i < count; i++) {
        FileIdentity id;
        uint32_t digest = 0;
        if (LoadRunFile(i).verdict == VerdictToCompare && IdentityOf(i, id)) digest = Digest(id);
        SaveIdentity(i, digest);
        if (digest == 0) continue;
        bool placed = false;
        for (uint16_t from = 0; from < i && !placed; from = (uint16_t)(from + DigestBlock)) {
            uint16_t n = (uint16_t)(i - from < DigestBlock ? i - from : DigestBlock);
            LoadIdentities(from, n, digests);
            for (uint16_t k = 0; k < n && !placed; k++) {
                if (digests[k] != digest) continue;
                uint16_t j = (uint16_t)(from + k);
                FileIdentity earlier;
                if (!IdentityOf(j, earlier)) continue;
                FileKinship kin = KinshipOf(earlier, id);
                if (kin == FilesOne) {
                    Mark(i, VerdictSameFile);
                    TellDrives(LetterOf(j), LetterOf(i));
                    placed = true;
                } else if (kin == FilesCrossLinked) {
                    Mark(i, VerdictCrossLinked);
                    Mark(j, VerdictCrossLinked);
                    placed = true;
                }
            }
        }
    }
}
