// A run is confirmed when it lists two files or more and all of them hold
// the same bytes; any other run is split.
#include "twincheck/verdicts.h"
#include "common/console.h"
#include "platform/console.h"
#include "twincheck/checker.h"
#include "twincheck/run_store.h"

// The verdict column, before the path line.
static const int VerdictWidth = 14;

static bool Confirmed() {
    if (RunFileCount() < 2) return false;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (file.verdict != VerdictAlike || file.group != 1) return false;
    }
    return true;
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
    default:
        Append(text, "unreadable");
        break;
    }
}

static void WriteVerdict(const RunFile& file) {
    ShortString text;
    Store(text, " ");
    VerdictWords(file, text);
    while (text.length < VerdictWidth) AppendChar(text, ' ');
    AppendChar(text, ' ');
    Put(text);
}

void WriteRunVerdicts(int32_t number) {
    bool confirmed = Confirmed();
    RunsChecked++;
    if (confirmed) RunsConfirmed++;
    Put("Run ");
    PutNumber(number);
    Put(confirmed ? ": confirmed" : ": split");
    EndLine();
    ReportLine line;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        WriteVerdict(LoadRunFile(i));
        LoadRunLine(i, line);
        ConsoleWrite(line.chars, line.length);
        EndLine();
    }
    EndLine();
}

void WriteSummary() {
    Put("Checked ");
    PutNumber(RunsChecked);
    Put(" runs of multiples: ");
    PutNumber(RunsConfirmed);
    Put(" confirmed, ");
    PutNumber(RunsChecked - RunsConfirmed);
    Put(" split.");
    EndLine();
    Put("The confirmed copies take ");
    PutSize(SpareHigh, SpareLow);
    Put(" bytes beyond one of each.");
    EndLine();
    EndLine();
}
