// A run is confirmed when it lists two files or more and all of them hold
// the same bytes; in groups when every file holds the same bytes as another
// of the run, but not all of them alike; any other run is split: some file
// has no copy in the run that it can be told by.
#include "twincheck/verdicts.h"
#include "common/console.h"
#include "platform/console.h"
#include "twincheck/checker.h"
#include "twincheck/run_store.h"

// The verdict column, before the path line.
static const int VerdictWidth = 14;

enum Outcome : uint8_t { OutcomeConfirmed, OutcomeGroups, OutcomeSplit };

// The outcome, and the groups of a run in groups.
static Outcome RunOutcome(uint16_t& groups) {
    // The count is complete only when the loop below reaches its end. A split run returns early
    // and may leave a partial number here, which WriteOutcome does not print.
    groups = 0;
    // Without this test a lone file marked alike would pass as confirmed, and an empty run would
    // fall through as groups.
    if (RunFileCount() < 2) return OutcomeSplit;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (file.verdict != VerdictAlike) return OutcomeSplit;
        // Groups are numbered from 1 in the order of the run, so the highest number is also their
        // count: files in groups 1, 2, 1, 2 give 2.
        if (file.group > groups) groups = file.group;
    }
    return groups == 1 ? OutcomeConfirmed : OutcomeGroups;
}

void VerdictWords(const RunFile& file, ShortString& text) {
    switch (file.verdict) {
    case VerdictAlike:
        Append(text, "same ");
        AppendNumber(text, file.group);
        break;
    case VerdictDiffers:
        Append(text, "differs");
        break;
    case VerdictMissing:
        Append(text, "missing");
        break;
    case VerdictChanged:
        Append(text, "size changed");
        break;
    case VerdictUnchecked:
        Append(text, "not checked");
        break;
    case VerdictSameFile:
        Append(text, "same file");
        break;
    case VerdictCrossLinked:
        Append(text, "cross-linked");
        break;
    // Also takes in the verdicts that still wait for a file to be opened or compared.
    default:
        Append(text, "unreadable");
        break;
    }
}

static void WriteVerdict(const RunFile& file) {
    ShortString text;
    // The leading blank counts toward the width: " same 2" is 7 characters, padded to 14, and the
    // blank after it puts the path line in column 16.
    Store(text, " ");
    VerdictWords(file, text);
    while (text.length < VerdictWidth) AppendChar(text, ' ');
    AppendChar(text, ' ');
    Put(text);
}

static const char TooLargeText[] = ": split, too large for the memory free";

static void WriteOutcome(int32_t number, Outcome outcome, uint16_t groups) {
    Put("Run ");
    PutNumber(number);
    if (outcome == OutcomeConfirmed) Put(": confirmed");
    if (outcome == OutcomeSplit) Put(": split");
    if (outcome == OutcomeGroups) {
        Put(": in ");
        PutNumber(groups);
        Put(" groups");
    }
    EndLine();
}

// Needs the final verdicts in the run store. A split run raises RunsChecked alone, as WriteSummary
// gets the split runs by subtraction and ProgramMain sets the exit status by comparing
// RunsConfirmed with RunsChecked.
void WriteRunVerdicts(int32_t number) {
    uint16_t groups;
    Outcome outcome = RunOutcome(groups);
    RunsChecked++;
    if (outcome == OutcomeConfirmed) RunsConfirmed++;
    if (outcome == OutcomeGroups) RunsGrouped++;
    WriteOutcome(number, outcome, groups);
    ReportLine line;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        WriteVerdict(LoadRunFile(i));
        LoadRunLine(i, line);
        ConsoleWrite(line.chars, line.length);
        EndLine();
    }
    EndLine();
}

static void WriteUnchecked(const ReportLine& line) {
    RunFile file = {VerdictUnchecked, 0, 0, 0};
    WriteVerdict(file);
    ConsoleWrite(line.chars, line.length);
    EndLine();
}

void WriteRunUnchecked(int32_t number, const ReportLine& line) {
    // With no other counter raised, the run counts as split.
    RunsChecked++;
    Put("Run ");
    PutNumber(number);
    Put(TooLargeText);
    EndLine();
    ReportLine stored;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        LoadRunLine(i, stored);
        WriteUnchecked(stored);
    }
    // This line was already taken from the report but never entered the store, so it has to be
    // written between the stored lines and those still to be read.
    WriteUnchecked(line);
    uint32_t low, high;
    while (ReadReportPart(stored, low, high) == PartFile) WriteUnchecked(stored);
    // The loop's last read has also taken the part that ended the run, so the next read starts
    // beyond it.
    EndLine();
}

void WriteRunOfParts(int32_t number, uint16_t files) {
    uint16_t groups = 0;
    Outcome outcome = OutcomeConfirmed;
    bool unchecked = false;
    for (uint16_t place = 0; place < files; place++) {
        RunFile file = LoadPlace(place);
        // No early return here: the later places may still hold an unchecked file, which changes
        // the heading.
        if (file.verdict != VerdictAlike) outcome = OutcomeSplit;
        if (file.verdict == VerdictUnchecked) unchecked = true;
        if (file.group > groups) groups = file.group;
    }
    if (outcome != OutcomeSplit && groups > 1) outcome = OutcomeGroups;
    RunsChecked++;
    if (outcome == OutcomeConfirmed) RunsConfirmed++;
    if (outcome == OutcomeGroups) RunsGrouped++;
    // An unchecked file is not alike, so the outcome is already split and the counters above agree
    // with this heading.
    if (unchecked) {
        Put("Run ");
        PutNumber(number);
        Put(TooLargeText);
        EndLine();
    } else {
        WriteOutcome(number, outcome, groups);
    }
    ReportLine line;
    uint32_t low, high;
    for (uint16_t place = 0; place < files; place++) {
        // The reader must stand at the run's first line when this function is called. Verdicts are
        // matched to lines by place alone, so a missing line would shift all those after it.
        if (ReadReportPart(line, low, high) != PartFile) ReportChanged();
        WriteVerdict(LoadPlace(place));
        ConsoleWrite(line.chars, line.length);
        EndLine();
    }
    // Takes the run's end from the reader, and catches a run that now has more lines than places.
    if (ReadReportPart(line, low, high) != PartRunEnd) ReportChanged();
    EndLine();
}

void WriteSummary() {
    Put("Checked ");
    PutNumber(RunsChecked);
    Put(RunsChecked == 1 ? " run of multiples: " : " runs of multiples: ");
    PutNumber(RunsConfirmed);
    Put(" confirmed, ");
    PutNumber(RunsGrouped);
    Put(" in groups, ");
    // With 10 checked, 6 confirmed and 1 in groups, 3 are split.
    PutNumber(RunsChecked - RunsConfirmed - RunsGrouped);
    Put(" split.");
    EndLine();
    Put("The copies take ");
    PutSize(SpareHigh, SpareLow);
    Put(" bytes beyond one of each.");
    EndLine();
    EndLine();
}
