// The lines of TWINSEEK's report, named once: TWINSEEK writes them and
// TWINCHECK reads them back, so the two cannot drift apart.
//
//   banner, contact line, an empty line
//   a line of progress dots (100 files and more), which may end in BEL and
//     the message of an end before the report
//   per run: for each file a path line (the path, then its flags) and a size
//     line (a blank, the size, a blank, the stamp); then an empty line
//   the summary line, an empty line, the closing line
#pragma once
#include <stdint.h>
#include "common/console.h"
#include "platform/search.h"

// The flags of a path line, each a blank and a letter, always in this order.
struct ReportFlag {
    uint8_t Bit;
    const char* Text;
};
inline constexpr ReportFlag ReportFlags[3] = {
    {AttrHidden, " h"},
    {AttrReadOnly, " r"},
    {AttrSystem, " s"},
};
inline constexpr uint8_t ReportFlagBits = AttrHidden | AttrReadOnly | AttrSystem;

// The size line: ReportSizeLead, the size in decimal, ReportSizeLead, the stamp.
inline constexpr char ReportSizeLead = ' ';
// The stamp's form, dd-mm-yy hh:mm:ss: every 0 stands for a digit.
inline constexpr char ReportStampForm[] = "00-00-00 00:00:00";

inline constexpr char ReportDot = '.';  // one per hundred files or entries
inline constexpr char ReportBell = Bell;  // before the message of an early end

// The summary: "Checked 11 files. Found 2 runs of multiples." or
// "Checked 3 files. No multiples found on C:\ and D:\".
inline constexpr const char* ReportCheckedText = "Checked ";
inline constexpr const char* ReportFilesText = " files. ";
inline constexpr const char* ReportFoundText = "Found ";
inline constexpr const char* ReportRunsText = " runs of multiples.";
inline constexpr const char* ReportNoneText = "No multiples found on ";
inline constexpr const char* ReportAndText = " and ";

// The closing line: ReportClosingLead, "DATE: " and the date and time,
// ReportClosingGap, "ELAPSED: " and the time taken.
inline constexpr const char* ReportClosingLead = " ";
inline constexpr const char* ReportDate = "DATE: ";
inline constexpr const char* ReportClosingGap = "   ";
inline constexpr const char* ReportElapsed = "ELAPSED: ";
