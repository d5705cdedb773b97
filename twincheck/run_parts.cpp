// The report is read again from the run's start for each part, and each
// part's files are compared against the groups found so far, whose first
// files stay in memory from part to part; each file's verdict is kept by its
// place in the run, in seven bytes with its identity's digest, and the run
// is read once more to write them. So no file is read more often than in a
// run that fits, but that the first file of each group is read again beside
// each part. Only a named report can be read again: on standard input, and
// where even the verdicts do not fit, the run is written unchecked.
#include "twincheck/run_parts.h"
#include "twincheck/checker.h"
#include "twincheck/compare.h"
#include "twincheck/identity.h"
#include "twincheck/resolve.h"
#include "twincheck/run_store.h"
#include "twincheck/verdicts.h"

// An entry of a part holds, for its path line, its place in the run.
static uint16_t PlaceOf(uint16_t index) {
    ReportLine tag;
    LoadRunLine(index, tag);
    return (uint16_t)((uint8_t)tag.chars[0] | (uint8_t)tag.chars[1] << 8);
}

static void NextFile(ReportLine& path, uint32_t& low, uint32_t& high) {
    if (ReadReportPart(path, low, high) != PartFile) ReportChanged();
}

// Reads the run again up to its file at place.
static void ReadRunTo(uint16_t place) {
    ReadRunAgain();
    ReportLine path;
    uint32_t low, high;
    for (uint16_t p = 0; p < place; p++) NextFile(path, low, high);
}

bool PathAtPlace(uint16_t place, ShortString& found) {
    ReadRunTo(place);
    ReportLine path;
    RunFile file;
    NextFile(path, file.sizeLow, file.sizeHigh);
    FindRunFile(path, file, found);
    return file.verdict == VerdictToCompare || file.verdict == VerdictToOpen;
}

void MarkPlaceCrossLinked(uint16_t place) {
    RunFile file = LoadPlace(place);
    if (file.verdict == VerdictToCompare && file.group != 0)
        SaveGroupSize(file.group, (uint16_t)(LoadGroupSize(file.group) - 1));
    SavePlace(place, VerdictCrossLinked, 0);
}

static void WriteUncheckedAgain(int32_t number) {
    ReadRunTo(0);
    BeginRun();
    ReportLine path;
    uint32_t low, high;
    NextFile(path, low, high);
    WriteRunUnchecked(number, path);
}

void CheckRunInParts(int32_t number, const ReportLine& line) {
    if (ReportName.length == 0) {
        WriteRunUnchecked(number, line);
        return;
    }
    uint32_t files = (uint32_t)RunFileCount() + 1;
    ReportLine path;
    uint32_t low, high;
    while (ReadReportPart(path, low, high) == PartFile) files++;
    if (files > 0xFFFF || !BeginParts((uint16_t)files)) {
        WriteUncheckedAgain(number);
        return;
    }
    BeginComparingParts();
    uint16_t done = 0;
    bool whole = true;
    while (done < files) {
        ReadRunTo(done);
        uint16_t from = RunFileCount();
        uint16_t place = done;
        for (; place < files; place++) {
            RunFile file;
            ShortString found;
            NextFile(path, file.sizeLow, file.sizeHigh);
            file.group = 0;
            FindRunFile(path, file, found);
            ReportLine tag;
            tag.length = 2;
            tag.chars[0] = (char)(uint8_t)place;
            tag.chars[1] = (char)(uint8_t)(place >> 8);
            if (!AddRunFile(tag, file, found)) break;
        }
        if (place == done) {
            // Not one more file fits beside the groups' first files.
            for (; place < files; place++) SavePlace(place, VerdictUnchecked, 0);
            whole = false;
            break;
        }
        FindSameFiles(from, done);
        ComparePart(from);
        for (uint16_t i = 0; i < RunFileCount(); i++) {
            RunFile file = LoadRunFile(i);
            // A group's first file, once found cross-linked, stays in the
            // store to lead its group, but keeps its verdict.
            if (i < from && LoadPlace(PlaceOf(i)).verdict == VerdictCrossLinked) continue;
            SavePlace(PlaceOf(i), file.verdict, file.group);
        }
        RenewGroupFirsts();
        KeepGroupFirsts(from);
        done = place;
    }
    NameGroupsOfParts((uint16_t)files, whole);
    ReadRunTo(0);
    WriteRunOfParts(number, (uint16_t)files);
}
