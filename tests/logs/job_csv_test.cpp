// The CSV sounder-log job: filters, outputs, report, pause/stop and bad input.
#include <gtest/gtest.h>

#include "formats/mp_writer.h"
#include "logs/log_jobs.h"
#include "logs/log_fixture.h"
#include "ozi/ozi_api.h"

namespace sondrex::test {
namespace {

// Runs JobCsv on small logs and compares its output files, returned text and status line exactly.
// LogRun supplies the source and a fake host; after the run, out() reads a file by its suffix.
// Long rows hold feet, grid metres and milliseconds, short rows latitude, longitude and metres,
// and both must end in the same text, track and map formats. An empty result means success, while
// a failure returns its message and still keeps the points gathered before it.
const std::string kHeader = "Channel;Time;A;B;C;Depth;E;F;G;H;I;X;Y;Ms";

// A full Lowrance row: channel, depth field, grid easting/northing, milliseconds.
std::string Row(const std::string& channel, const std::string& depth, long x, long y, long ms) {
  // The zeros are padding that puts the depth at index 5, the grid position at 11 and 12 and the
  // time at 13, matching the 14 names of kHeader.
  return channel + ";0;0;0;0;" + depth + ";0;0;0;0;0;" + std::to_string(x) + ";" + std::to_string(y) + ";" +
         std::to_string(ms);
}

TEST(JobCsv, FullRowsGiveTheFourFilesExactly) {
  LogRun run;
  run.source("lake.csv", CrLf({kHeader,
                               Row("Downscan", "10.000000", 4200000, 7500000, 1000),
                               Row("Downscan", "10.500000", 4200000, 7500000, 2000),  // same position
                               Row("Primary", "12.000000", 4200010, 7500010, 3000),   // other channel
                               Row("Downscan", "0.000000", 4200003, 7500004, 4000),
                               Row("Downscan", "11.000000", 4200006, 7500008, 5400)}));
  // Two of the five rows survive. 10 ft * 0.3048 = 3.048 gives 3.05 in the text, while the track
  // keeps the feet, negated. The time is added to the fake clock's 10:00:00 in whole seconds, so
  // 5400 ms gives 10:00:05.
  EXPECT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.out(".txt"), "55.832942,37.856166,3.05\r\n55.832982,37.856221,3.35\r\n\r\n");
  EXPECT_EQ(run.out(".plt"), kPltHead + "2\r\n" +
                                 "55.832942,37.856166,0,-10,46373.4166782,17-Dec-26,10:00:01\r\n"
                                 "55.832982,37.856221,0,-11,46373.4167245,17-Dec-26,10:00:05\r\n\r\n");
  EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::CsvLog) +
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=3.05\r\nData0=(55.832942,37.856166)\r\n[END]\r\n"
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=3.35\r\nData0=(55.832982,37.856221)\r\n[END]\r\n\r\n");
  EXPECT_EQ(run.out("_bad.txt"), "zero depth in line 4\r\n\r\n");
  EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 2 from 7 lines");
  EXPECT_EQ(run.job.host.control("TargetName"), "");
}

TEST(JobCsv, ShortRowsWithCommasAndUnixOrCrLineEnds) {
  // The same text must give the same result with each line end, including the line count of 4:
  // three written lines and the empty rest.
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    LogRun run;
    run.source("s.txt", "lat,lon,depth" + eol + "55.75,37.61,3.456" + eol + "-8.5,-4.25,7" + eol);
    EXPECT_EQ(JobCsv(run.job.ctx), "");
    EXPECT_EQ(run.out(".txt"), "55.75,37.61,3.46\r\n-8.5,-4.25,7.00\r\n\r\n");
    // The track feet come from the rounded metres: 3.46 / 0.3048 = 11.35, whereas 3.456 would give
    // 11.34. Short rows have no time field, so both points carry the clock's own time.
    EXPECT_EQ(run.out(".plt"), kPltHead + "2\r\n" +
                                   "55.75,37.61,0,-11.35,46373.4166667,17-Dec-26,10:00:00\r\n"
                                   "-8.5,-4.25,0,-22.97,46373.4166667,17-Dec-26,10:00:00\r\n\r\n");
    EXPECT_FALSE(run.has("_bad.txt"));
    EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 2 from 4 lines");
  }
}

// A position off the globe gives no point but a report line, and the
// filters go on from the row before it.
TEST(JobCsv, PositionsOffTheGlobeAreReported) {
  LogRun shortRows;
  // Longitude 200 and latitudes 95 and -90 are refused, but longitude -180 still counts as a
  // position.
  shortRows.source("s.txt", CrLf({"lat,lon,depth", "55.75,37.61,3", "55.75,200,4", "95,37.61,5", "-90,37.61,6",
                                  "55.76,-180,7"}));
  EXPECT_EQ(JobCsv(shortRows.job.ctx), "");
  EXPECT_EQ(shortRows.out(".txt"), "55.75,37.61,3.00\r\n55.76,-180,7.00\r\n\r\n");
  EXPECT_EQ(shortRows.out("_bad.txt"),
            "impossible position in line 2\r\nimpossible position in line 3\r\nimpossible position in line 4\r\n\r\n");

  LogRun fullRows;
  // The largest 32-bit value is tried once as easting and once as northing. The last row is 10 m
  // from the first and must still be selected, so refused rows leave no trace in the filters.
  fullRows.source("lake.csv", CrLf({kHeader, Row("Downscan", "10.000000", 4200000, 7500000, 1000),
                                    Row("Downscan", "10.000000", 2147483647, 7500000, 2000),
                                    Row("Downscan", "10.000000", 4200000, 2147483647, 3000),
                                    Row("Downscan", "11.000000", 4200006, 7500008, 5400)}));
  EXPECT_EQ(JobCsv(fullRows.job.ctx), "");
  EXPECT_EQ(fullRows.out(".txt"), "55.832942,37.856166,3.05\r\n55.832982,37.856221,3.35\r\n\r\n");
  EXPECT_EQ(fullRows.out("_bad.txt"), "impossible position in line 2\r\nimpossible position in line 3\r\n\r\n");
}

TEST(JobCsv, CrOnlyLinesKeepTheirFirstCharacter) {
  LogRun run;
  // The source mixes lone CRs with a CR LF pair. Skipping two characters after every CR would turn
  // 5.75 into .75, and treating the pair as two ends would add a line.
  run.source("s.txt", "lat;lon;depth\r5.75;7.61;3\r\n6.75;8.61;4\r");
  EXPECT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.out(".txt"), "5.75,7.61,3.00\r\n6.75,8.61,4.00\r\n\r\n");
}

// Depth text and track feet by row kind, UseDcm and correction: the correction
// once, Ft2Mt's rounding for both kinds, feet in the track.
TEST(JobCsv, DepthCorrectionAndRoundingOfBothRowKinds) {
  // An uncorrected long row keeps its source feet, -10, though 3.05 m would convert back to 10.01.
  // UseDcm rounds to tenths, so 3.048 becomes 3.00 and the track 3.00 / 0.3048 = 9.84 ft. A
  // correction counts in metres: 3.05 + 0.25 = 3.30, or 10.83 ft.
  struct Case {
    bool shortRow;
    const char* depth;
    bool useDcm;
    float correction;
    const char* txt;
    const char* plt;
  } cases[] = {
      {false, "10.000000", false, 0, "3.05", "-10"},
      {false, "10.000000", true, 0, "3.00", "-9.84"},
      {false, "10.000000", false, 0.25f, "3.30", "-10.83"},
      {false, "10.000000", true, 0.25f, "3.30", "-10.83"},
      {true, "3.456", false, 0, "3.46", "-11.35"},
      {true, "3.456", true, 0, "3.50", "-11.48"},
      {true, "3.456", false, 0.25f, "3.71", "-12.17"},
      {true, "3.456", true, -0.5f, "3.00", "-9.84"},
  };
  for (const Case& c : cases) {
    LogRun run;
    run.job.host.setControl("UseDcm", c.useDcm ? "1" : "0");
    run.job.settings.DepthSm = c.correction;
    run.source("d.csv", c.shortRow ? CrLf({"a;b;c", std::string("55.5;37.5;") + c.depth})
                                   : CrLf({kHeader, Row("Downscan", c.depth, 4200000, 7500000, 0)}));
    ASSERT_EQ(JobCsv(run.job.ctx), "");
    // Short rows pass their position through as written; long rows have theirs converted from the
    // grid.
    const std::string position = c.shortRow ? "55.5,37.5," : "55.832942,37.856166,";
    EXPECT_EQ(run.out(".txt"), position + c.txt + "\r\n\r\n") << c.depth << c.useDcm << c.correction;
    EXPECT_EQ(run.out(".plt"), kPltHead + "1\r\n" + position + "0," + c.plt +
                                   ",46373.4166667,17-Dec-26,10:00:00\r\n\r\n")
        << c.depth << c.useDcm << c.correction;
  }
}

TEST(JobCsv, DistanceDepthAndGapFilters) {
  LogRun run;
  // A row needs both a distance of 10 m and a depth change of 0.1 m from the last selected point.
  // The third row fails on depth alone and the fifth on distance alone, so each filter is seen
  // working by itself.
  run.job.settings.DistDiff = 10;
  run.job.settings.DepthDiff = 0.1f;
  run.job.settings.MaxDiff = 100;
  run.source("f.csv", CrLf({kHeader,
                            Row("Downscan", "10.000000", 4200000, 7500000, 0),     // first: always
                            Row("Downscan", "20.000000", 4200006, 7500008, 0),     // 10 m: enough
                            Row("Downscan", "20.000000", 4200012, 7500016, 0),     // no depth change
                            Row("Downscan", "10.000000", 4200015, 7500020, 0),     // 15 m since the last point
                            Row("Downscan", "12.000000", 4200018, 7500024, 0),     // only 5 m
                            Row("Downscan", "11.000000", 4200300, 7500400, 0)}));  // 475 m: a gap
  ASSERT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.out(".txt"), "55.832942,37.856166,3.05\r\n55.832982,37.856221,6.10\r\n"
                             "55.833043,37.856302,3.05\r\n55.834966,37.858871,3.35\r\n\r\n");
  // Only the point after the 470 m jump carries the gap mark.
  EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::CsvLog) +
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=3.05\r\nData0=(55.832942,37.856166)\r\n[END]\r\n"
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=6.1\r\nData0=(55.832982,37.856221)\r\n[END]\r\n"
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=3.05\r\nData0=(55.833043,37.856302)\r\n[END]\r\n"
                                "\r\n[POI]\r\nType=0x2900\r\nLabel=3.35 | 6\r\nData0=(55.834966,37.858871)\r\n[END]\r\n"
                                "\r\n");
  EXPECT_EQ(run.out(".plt"), kPltHead + CrLf({"4", "55.832942,37.856166,0,-10,46373.4166667,17-Dec-26,10:00:00",
                                              "55.832982,37.856221,0,-20,46373.4166667,17-Dec-26,10:00:00",
                                              "55.833043,37.856302,0,-10,46373.4166667,17-Dec-26,10:00:00",
                                              "55.834966,37.858871,1,-11,46373.4166667,17-Dec-26,10:00:00", ""}));
}

// A change of exactly the threshold in two steps passes: -0.04 + -0.01 m.
TEST(JobCsv, DepthChangesAddUpToTheThresholdExactly) {
  LogRun run;
  // In binary, 3.05 - 3.00 falls just short of 0.05 and the float threshold lies just above it, so
  // a bare comparison would drop the third row. The last row is only 0.04 from the 3.00 selected
  // before it, so it stays out.
  run.job.settings.DepthDiff = static_cast<float>(5 / 100.0);
  run.source("e.txt", CrLf({"a;b;c", "55.1;37.1;3.05", "55.2;37.2;3.01", "55.3;37.3;3.00", "55.4;37.4;2.96"}));
  ASSERT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.out(".txt"), "55.1,37.1,3.05\r\n55.3,37.3,3.00\r\n\r\n");
}

// With no points the files are still written: the track has its heading and a count of 0, and the
// text holds only the closing empty line.
TEST(JobCsv, HeaderOnlyGivesEmptyBodies) {
  LogRun run;
  run.source("h.csv", CrLf({kHeader}));
  EXPECT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_EQ(run.out(".txt"), "\r\n");
  EXPECT_EQ(run.out(".plt"), kPltHead + "0\r\n\r\n");
  EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::CsvLog) + "\r\n");
  EXPECT_FALSE(run.has("_bad.txt"));
  EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 0 from 2 lines");
}

// Bad sources never crash: the reading ends, what was gathered is written.
TEST(JobCsv, BadInputEndsTheReadingAndKeepsWhatWasGathered) {
  const std::string good = Row("Downscan", "10.000000", 4200000, 7500000, 0);
  std::string junk(4000, '\0');
  // 7919 is odd, so the products modulo 256 run through every byte value, line ends, delimiters
  // and zero bytes included, and the junk is the same on each run.
  for (size_t k = 0; k < junk.size(); ++k) junk[k] = static_cast<char>((k * 7919) % 256);
  // points is only ever 0 or 1, as each source holds at most one good row. The line count in
  // status stops at the failing row: header and good row make 2.
  struct Case {
    const char* what;
    std::string source;
    std::string result;
    int points;
    std::string status;
  } cases[] = {
      {"empty file", "", " ! source file without delimiters ';' or ','...", 0,
       " files successfully created, selected points 0 from 0 lines"},
      {"no delimiter", "just text\r\nmore\r\n", " ! source file without delimiters ';' or ','...", 0,
       " files successfully created, selected points 0 from 0 lines"},
      {"row cut short", CrLf({kHeader, good, "Downscan;0;0;0;0;11.0"}), " ! error JobCsv: 9: Subscript out of range", 1,
       " files successfully created, selected points 1 from 2 lines"},
      {"depth not a number", CrLf({kHeader, good, Row("Downscan", "deep", 4200003, 7500004, 0)}),
       " ! error JobCsv: 13: Type mismatch", 1, " files successfully created, selected points 1 from 2 lines"},
      {"short row not a number", CrLf({"a,b,c", "55.1,37.1,2", "x,y,z"}), " ! error JobCsv: 13: Type mismatch", 1,
       " files successfully created, selected points 1 from 2 lines"},
      {"time not a number",
       CrLf({kHeader, good, "Downscan;0;0;0;0;20.0;0;0;0;0;0;4200100;7500000;soon"}),
       " ! error JobCsv: 13: Type mismatch", 1, " files successfully created, selected points 1 from 2 lines"},
      {"time beyond any date", CrLf({kHeader, good, "Downscan;0;0;0;0;20.0;0;0;0;0;0;4200100;7500000;1e300"}),
       " ! error JobCsv: 6: Overflow", 1, " files successfully created, selected points 1 from 2 lines"},
      {"binary junk", kHeader + "\r\n" + junk, "", 0, ""},
      {"very long line", kHeader + "\r\n" + std::string(3'000'000, ';') + "\r\n" + good, "", 1,
       " files successfully created, selected points 1 from 3 lines"},
  };
  for (const Case& c : cases) {
    LogRun run;
    run.source("bad.csv", c.source);
    const std::string result = JobCsv(run.job.ctx);
    // The junk case leaves its status unchecked, so it is handled apart from the common
    // comparisons.
    if (std::string(c.what) == "binary junk") {
      // No junk row names the channel: every one is passed over, none fails.
      EXPECT_EQ(result, "");
      EXPECT_EQ(run.out(".plt"), kPltHead + "0\r\n\r\n");
      EXPECT_EQ(run.out(".txt"), "\r\n");
      EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::CsvLog) + "\r\n");
      continue;
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(run.job.host.status(), c.status) << c.what;
    // What was gathered is the good row alone, or nothing; a failure never
    // leaves one file with a point the others lack.
    const bool one = c.points == 1;
    const bool shortRow = std::string(c.what) == "short row not a number";
    const std::string position = shortRow ? "55.1,37.1" : "55.832942,37.856166";
    // The map label drops trailing zeros where the text file keeps two decimals: 2 here, 2.00
    // there. In the track the same 2 m become 2 / 0.3048 = 6.56 ft.
    const std::string label = shortRow ? "2" : "3.05";
    EXPECT_EQ(run.out(".plt"), kPltHead + (one ? "1\r\n" + position + (shortRow ? ",0,-6.56" : ",0,-10") +
                                                   ",46373.4166667,17-Dec-26,10:00:00\r\n\r\n"
                                               : "0\r\n\r\n"))
        << c.what;
    EXPECT_EQ(run.out(".txt"), one ? position + "," + (shortRow ? "2.00" : "3.05") + "\r\n\r\n" : "\r\n") << c.what;
    EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::CsvLog) +
                                  (one ? "\r\n[POI]\r\nType=0x1000\r\nLabel=" + label + "\r\nData0=(" + position +
                                             ")\r\n[END]\r\n\r\n"
                                       : "\r\n"))
        << c.what;
  }
}

TEST(JobCsv, SourceThatCannotBeOpened) {
  LogRun run;
  // The control is set directly because source() would supply the file that has to be missing.
  run.job.host.setControl("Source", run.dir.file("missing.csv"));
  EXPECT_EQ(JobCsv(run.job.ctx), " ! error JobCsv: 53: File not found");
  // Nothing is begun before the source opened; the note names it.
  for (const char* suffix : {".txt", ".plt", ".mp", "_bad.txt"}) EXPECT_FALSE(run.has(suffix)) << suffix;
  EXPECT_EQ(run.job.host.notes, std::vector<std::string>{run.dir.file("missing.csv") + ": No such file or directory"});
}

TEST(JobCsv, UnwritableTargetIsNoSuccess) {
  LogRun run;
  // The source is valid, so the error can only come from the target folder.
  run.source("h.csv", CrLf({kHeader}));
  run.job.host.setControl("TargetPath", run.dir.file("no/such/folder/"));
  EXPECT_EQ(JobCsv(run.job.ctx), " ! error JobCsv: 76: Path not found");
  EXPECT_EQ(run.job.host.status().find("successfully"), std::string::npos);
}

TEST(JobCsv, StopWritesThePointsSelectedSoFar) {
  LogRun run;
  std::string log = kHeader + "\r\n";
  // Row k lies 10 * k metres east of the first and is 10 + k feet deep, so a track line tells
  // which row it came from.
  for (int k = 0; k < 250; ++k) log += Row("Downscan", std::to_string(10 + k) + ".0", 4200000 + 10 * k, 7500000, 0) + "\r\n";
  run.source("long.csv", log);
  run.job.flags.PauseRequest = true;
  // The pause is requested before the start and never withdrawn, so only the stop can end the
  // wait. It comes at the third round of events, before any row is read, hence 0 points from 0
  // lines.
  run.job.host.onEvents = [&](long events) {
    if (events == 3) run.job.flags.StopRequest = true;  // pressed while paused
  };
  EXPECT_EQ(JobCsv(run.job.ctx), "");
  EXPECT_GT(run.job.host.sleptMs, 0);
  EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 0 from 0 lines");
  EXPECT_EQ(run.out(".plt"), kPltHead + "0\r\n\r\n");
  EXPECT_EQ(run.out(".txt"), "\r\n");

  LogRun later;
  later.source("long.csv", log);
  later.job.host.onEvents = [&](long) {
    if (later.job.host.status().find(" line 100/") != std::string::npos) later.job.flags.StopRequest = true;
  };
  // The final summary replaces the abort message in the status line, so only the history can show
  // that it appeared.
  later.job.host.keepHistory = true;
  EXPECT_EQ(JobCsv(later.job.ctx), "");
  EXPECT_EQ(later.job.host.status(), " files successfully created, selected points 101 from 101 lines");
  EXPECT_NE(std::find(later.job.host.statusHistory.begin(), later.job.host.statusHistory.end(),
                      " * processing aborted by user"),
            later.job.host.statusHistory.end());
  // Rows 1 to 101 (lines 0 to 100 read), each 10 m and 1 ft on from the one before.
  const std::vector<std::string> plt = NonEmptyLines(later.out(".plt"));
  // Six lines precede the points, the last of them the count at index 5. The final point is k =
  // 100, at 10 + 100 = 110 ft.
  ASSERT_EQ(plt.size(), 6u + 101u);
  EXPECT_EQ(plt[5], "101");
  EXPECT_EQ(plt[6], "55.832942,37.856166,0,-10,46373.4166667,17-Dec-26,10:00:00");
  EXPECT_EQ(plt.back(), "55.832942,37.86518,0,-110,46373.4166667,17-Dec-26,10:00:00");
}

TEST(JobCsv, ProgressAndZeroDepthStatusLines) {
  LogRun run;
  run.job.host.keepHistory = true;
  run.source("z.csv", CrLf({kHeader, Row("Downscan", "0.000000", 4200000, 7500000, 0)}));
  ASSERT_EQ(JobCsv(run.job.ctx), "");
  const auto& h = run.job.host.statusHistory;
  ASSERT_GE(h.size(), 3u);
  // The 2 is the index of the last line, counted from 0: header, row and the empty rest.
  EXPECT_EQ(h[0], " 0% line 0/2 dot 0");
  EXPECT_EQ(h[1], " line 1 - zero depth...");
  EXPECT_EQ(run.job.host.sleptMs, 10);
}

TEST(JobCsv, LiveTrackOnTheMap) {
  LogRun run;
  RecordingOzi ozi;
  // A result of 0 reports the position as off the map, which leads to the search for another map
  // and then to the message box.
  ozi.onMapResult = 0;
  run.job.ctx.ozi = &ozi;
  run.job.host.setControl("ViewOzi", "1");
  run.job.settings.MaxDiff = 100;
  // The rows are 500 m apart (300 and 400 m), well beyond MaxDiff.
  run.source("m.csv", CrLf({kHeader, Row("Downscan", "10.000000", 4200000, 7500000, 0),
                            Row("Downscan", "11.000000", 4200300, 7500400, 0)}));
  ASSERT_EQ(JobCsv(run.job.ctx), "");
  std::vector<std::string> names;
  for (const auto& call : ozi.calls) names.push_back(call.name);
  // The track is prepared before the first point, and each point is drawn before the map is
  // centred on it. The map check comes once, after the second point.
  EXPECT_EQ(names, (std::vector<std::string>{"oziShowAllTracks", "oziShowTrack", "oziCreateTrackPoint",
                                             "oziCenterMapAtPosition", "oziCreateTrackPoint",
                                             "oziCenterMapAtPosition", "oziIsPositionOnMap",
                                             "oziFindMapAtPosition"}));
  EXPECT_EQ(run.job.host.messageBoxes, (std::vector<std::string>{"Point is not on the map: Load relevant map in OziExplorer"}));

  // The library absent: the same run, no calls and no box.
  LogRun quiet;
  // ViewOzi is on but no ozi object is given to the context, so the setting alone must not lead to
  // a message box or an error.
  quiet.job.host.setControl("ViewOzi", "1");
  quiet.source("m.csv", CrLf({kHeader, Row("Downscan", "10.000000", 4200000, 7500000, 0)}));
  EXPECT_EQ(JobCsv(quiet.job.ctx), "");
  EXPECT_TRUE(quiet.job.host.messageBoxes.empty());
}

}  // namespace
}  // namespace sondrex::test
