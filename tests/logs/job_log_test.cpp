// The NMEA OpenLog job: pairing, dates, reports, outputs, failures and stop.
#include <gtest/gtest.h>

#include "formats/mp_writer.h"
#include "logs/log_jobs.h"
#include "logs/log_fixture.h"

namespace sondrex::test {
namespace {

// Builds NMEA sentences in code, runs JobLog on them in a temporary folder and compares the
// outputs, the host's status text and the returned string with exact expectations. Gga, Dbt and
// Rmc each make one sentence, which Join or CrLf turns into a log; LogRun stores it, points the
// job at it and reads the results back by suffix. A point needs a fix followed by a depth, so the
// order of the sentences decides what is selected. The returned string carries failures, while a
// stopped run or an empty source returns an empty one and shows only in the status.
std::string Gga(const std::string& time, const std::string& lat, const std::string& ns, const std::string& lon,
                const std::string& ew, const std::string& quality = "1", const std::string& sats = "08",
                const std::string& hdop = "0.9") {
  // The checksum stays *47 whatever the fields hold, so these tests pass only while the job does
  // not verify checksums.
  return "$GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + quality + "," + sats + "," + hdop +
         ",120.0,M,14.0,M,,*47";
}
// The metres and fathoms fields stay 0.0 while the expected depths are not zero, which proves that
// the job converts the feet: 10.0 ft * 0.3048 = 3.048, written as 3.05.
std::string Dbt(const std::string& feet) { return "$SDDBT," + feet + ",f,0.0,M,0.0,F*3A"; }
// The date is ddmmyy, so 150626 is 15-Jun-26. Time and position are constant and never show up in
// the expected points, which take theirs from the fixes.
std::string Rmc(const std::string& date) {
  return "$GPRMC,101500.00,A,5545.5000,N,03737.2500,E,0.0,0.0," + date + ",,,A*6C";
}
// Does what CrLf does but with a chosen line end, so that one log can be run in both forms.
std::string Join(std::initializer_list<std::string> lines, const std::string& eol) {
  std::string s;
  for (const std::string& l : lines) s += l + eol;
  return s;
}

TEST(JobLog, PairsFixesWithDepthsIntoTheFiveFiles) {
  // Both line ends must give identical outputs, which are themselves written with CR LF.
  for (const std::string eol : {"\r\n", "\n"}) {
    LogRun run;
    run.source("lake.log",
               Join({Rmc("150626"),                                                   // 0
                     Gga("101500.00", "5545.5000", "N", "03737.2500", "E"),           // 1
                     "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",              // 2
                     "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75",
                     Dbt("10.0"),                                                     // 4
                     Gga("101501.75", "5545.5060", "N", "03737.2620", "E", "1", "04", "1.5"),
                     Dbt("11.0"),                                                     // 6
                     Gga("101502", "5545.5120", "N", "03737.2740", "E", "0", "00", ""),
                     Dbt("12.0"),                                                     // 8
                     Gga("101503", "5545.5120", "N", "03737.2740", "E"),              // same place
                     Dbt("13.0"),                                                     // 10
                     Gga("101504", "5545.5180", "N", "03737.2860", "E", "1", "07"),
                     Dbt("0.0"),                                                      // 12
                     Gga("101505", "3352.1000", "S", "15112.3000", "W", "1", "09", "0.8"),
                     Dbt("12.3")},                                                    // 14
                    eol));
    ASSERT_EQ(JobLog(run.job.ctx), "");
    // Degrees come from ddmm.mmmm: 5545.5000 is 55 + 45.5 / 60 = 55.758333, and S or W makes the
    // value negative. Three of the seven pairs survive; those ending at elements 8, 10 and 12 drop
    // out for missing satellites, an unchanged place and a zero depth.
    EXPECT_EQ(run.out(".drd.txt"), CrLf({"Longitude;Latitude;Depth,m;Offset,m;Satellite,pc;HDOP,m",
                                         "37.620833;55.758333;3.05;0;8;0.9", "37.621033;55.758433;3.35;0;4;1.5",
                                         "-151.205;-33.868333;3.75;0;9;0.8", ""}));
    // This file and .drd.txt put longitude first, while .plt and .mp put latitude first.
    EXPECT_EQ(run.out(".srf.txt"),
              CrLf({"37.620833,55.758333,-3.05", "37.621033,55.758433,-3.35", "-151.205,-33.868333,-3.75", ""}));
    // Altitude is the depth in feet, negated. Times lose their fraction and gain one second, so
    // 101501.75 becomes 10:15:02, and the day fraction agrees: 36902 / 86400 = 0.4271065. The line
    // before the points holds their count.
    EXPECT_EQ(run.out(".plt"), kPltHead + CrLf({"3", "55.758333,37.620833,1,-10,46188.4270949,15-Jun-26,10:15:01",
                                                "55.758433,37.621033,0,-11,46188.4271065,15-Jun-26,10:15:02",
                                                "-33.868333,-151.205,1,-12.3,46188.4271528,15-Jun-26,10:15:06", ""}));
    EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::NmeaLog) +
                                  "\r\n[POI]\r\nType=0x1000\r\nLabel=3.05\r\nData0=(55.758333,37.620833)\r\n[END]\r\n"
                                  "\r\n[POI]\r\nType=0x1000\r\nLabel=3.35\r\nData0=(55.758433,37.621033)\r\n[END]\r\n"
                                  "\r\n[POI]\r\nType=0x1000\r\nLabel=3.75\r\nData0=(-33.868333,-151.205)\r\n[END]\r\n"
                                  "\r\n");
    // Line numbers count every element of the source from 0, unused sentences included, as in the
    // trailing comments above. Satellite counts are reported at the fix, the other two remarks at
    // the depth. The fix with 04 satellites is reported and still selected; the one with 00 is
    // not.
    EXPECT_EQ(run.out(".bad.txt"), CrLf({"ammout of sattelites 04 in line 5", "ammout of sattelites 00 in line 7",
                                         "sattelites missing in line 8", "zero depth in line 12", ""}));
    EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 3");
    // A completed run blanks the target name that the fixture had set.
    EXPECT_EQ(run.job.host.control("TargetName"), "");
  }
}

TEST(JobLog, ASecondFixBeforeTheDepthIsSkippedUnread) {
  LogRun run;
  run.source("a.log", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"),
                            Gga("101501", "5545.5060", "N", "03737.2620", "E"), Dbt("10.0")}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  // The depth goes to the first fix: the longitude is 37.620833, not the 37.621033 of the second.
  EXPECT_EQ(run.out(".srf.txt"), CrLf({"37.620833,55.758333,-3.05", ""}));
}

// Today is 17-Dec-26 for the test host, so the added second turns it into 18-Dec-26. The other
// rows carry the rollover across a century (31-Dec-99 to 01-Jan-00) and past a leap day (29-Feb-28
// to 01-Mar-28).
TEST(JobLog, DateOfTheFixes) {
  // The point time is the fix time plus one second (23:59:59.99 -> next day 00:00:00).
  struct Case {
    std::string rmc;
    const char* pointDate;
  } cases[] = {
      {"", "46374.0000000,18-Dec-26,00:00:00"},  // no $GPRMC: today
      {Rmc("010200") + "\r\n", "46374.0000000,18-Dec-26,00:00:00"},
      {Rmc("") + "\r\n", "46374.0000000,18-Dec-26,00:00:00"},  // no date before the first fix
      {Rmc("311299") + "\r\n", "36526.0000000,01-Jan-00,00:00:00"},
      {Rmc("290228") + "\r\n", "46813.0000000,01-Mar-28,00:00:00"},
  };
  for (const Case& c : cases) {
    LogRun run;
    // A positive threshold can drop the first fix, as DistanceAndDepthThresholds shows with 25;
    // zero keeps this single point.
    run.job.settings.DistDiff = 0;
    // The date sentence brings its own line end, so the case without one adds no blank line to the
    // log.
    run.source("d.log", c.rmc + CrLf({Gga("235959.99", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0")}));
    ASSERT_EQ(JobLog(run.job.ctx), "") << c.rmc;
    EXPECT_EQ(run.out(".plt"), kPltHead + "1\r\n55.758333,37.620833,1,-10," + c.pointDate + "\r\n\r\n") << c.rmc;
  }
}

TEST(JobLog, AnEmptyDateLaterKeepsTheDateReadBefore) {
  LogRun run;
  run.source("d.log", CrLf({Rmc("150626"), Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"),
                            Rmc(""), Gga("101600", "5545.9000", "N", "03737.2500", "E"), Dbt("11.0")}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  // Both points stay on day 46188. An empty date falls back to today only when no date was read
  // before it.
  EXPECT_EQ(run.out(".plt"), kPltHead + CrLf({"2", "55.758333,37.620833,1,-10,46188.4270949,15-Jun-26,10:15:01",
                                              "55.765,37.620833,0,-11,46188.4277894,15-Jun-26,10:16:01", ""}));
}

// The common form of receivers: three minute decimals of latitude, an empty
// latitude keeps the last position.
TEST(JobLog, ThreeMinuteDecimalsAndEmptyCoordinates) {
  LogRun run;
  run.source("f.log", CrLf({Gga("123519", "4807.038", "N", "01131.000", "E"), Dbt("10.0"),
                            Gga("123520", "", "N", "01131.100", "E"), Dbt("11.0")}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  // 4807.038 is 48 + 7.038 / 60 = 48.1173, and the second point repeats it while its longitude
  // moves on from 11.516667 to 11.518333.
  EXPECT_EQ(run.out(".plt"), kPltHead + CrLf({"2", "48.1173,11.516667,1,-10,46373.5245370,17-Dec-26,12:35:20",
                                              "48.1173,11.518333,0,-11,46373.5245486,17-Dec-26,12:35:21", ""}));
  EXPECT_EQ(run.out(".srf.txt"), CrLf({"11.516667,48.1173,-3.05", "11.518333,48.1173,-3.35", ""}));
  EXPECT_FALSE(run.has(".bad.txt"));
}

TEST(JobLog, GapsAreReportedAndStartASegment) {
  LogRun run;
  // The fixes lie 29.7 grid metres apart, beyond this limit, which the report rounds to 30. The
  // second point is still selected, but it gets type 0x2900, its line number in the label and a 1
  // in the third .plt field.
  run.job.settings.MaxDiff = 10;
  run.source("g.log", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"),
                            Gga("101501", "5545.5060", "N", "03737.2620", "E"), Dbt("11.0")}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  EXPECT_EQ(run.out(".bad.txt"), CrLf({"distance beetween dots 30 in line 3", ""}));
  EXPECT_EQ(run.out(".mp"), MpHeader("t", MpHeaderForm::NmeaLog) +
                                "\r\n[POI]\r\nType=0x1000\r\nLabel=3.05\r\nData0=(55.758333,37.620833)\r\n[END]\r\n"
                                "\r\n[POI]\r\nType=0x2900\r\nLabel=3.35 | 3\r\nData0=(55.758433,37.621033)\r\n[END]\r\n"
                                "\r\n");
  EXPECT_EQ(run.out(".plt"), kPltHead + CrLf({"2", "55.758333,37.620833,1,-10,46373.4270949,17-Dec-26,10:15:01",
                                              "55.758433,37.621033,1,-11,46373.4271065,17-Dec-26,10:15:02", ""}));
}

TEST(JobLog, DistanceAndDepthThresholds) {
  LogRun run;
  run.job.settings.DistDiff = 25;  // the two fixes are 29.7 grid metres apart
  run.job.settings.DepthDiff = static_cast<float>(5 / 100.0);
  // In metres the depths are 3.05, 3.05, 3.01 and 3.00. The last is compared with the last
  // selected depth, 3.05, and not with the rejected 3.01, from which it differs by only 0.01.
  // Likewise the first fix, dropped for distance, does not block the second with its equal depth.
  run.source("t.log", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"),      // too close
                            Gga("101501", "5545.5060", "N", "03737.2620", "E"), Dbt("10.0"),      // first
                            Gga("101502", "5545.5120", "N", "03737.2740", "E"), Dbt("9.875"),     // -0.04
                            Gga("101503", "5545.5180", "N", "03737.2860", "E"), Dbt("9.843")}));  // -0.05
  ASSERT_EQ(JobLog(run.job.ctx), "");
  EXPECT_EQ(run.out(".srf.txt"), CrLf({"37.621033,55.758433,-3.05", "37.621433,55.758633,-3", ""}));
}

// The first case holds a complete pair before the fault, so its missing outputs show that nothing
// is written until the whole log has been read.
TEST(JobLog, FailuresWriteNothing) {
  struct Case {
    const char* what;
    // A std::string with an explicit length, because the binary case contains a NUL that would end
    // a C string early.
    std::string source;
    std::string result;
    // Empty means that the status is not checked for this case.
    std::string status;
  } cases[] = {
      {"ends after a fix", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"),
                                 Gga("101501", "5545.5060", "N", "03737.2620", "E")}),
       " ! log-file is corrupted, there are missing or incomplete lines", ""},
      {"fix cut short", CrLf({"$GPGGA,101500,5545.5000,N", Dbt("10.0")}),
       " ! log-file is corrupted, there are missing or incomplete lines", ""},
      {"depth sentence cut short", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), "$SDDBT"}),
       " ! log-file is corrupted, there are missing or incomplete lines", ""},
      {"time not a number", CrLf({Gga("10h500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0")}),
       " ! error JobLog: 13: Type mismatch", ""},
      {"depth not a number", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("deep")}),
       " ! error JobLog: 13: Type mismatch", ""},
      {"bad date", CrLf({Rmc("321399"), Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("1")}),
       " ! error JobLog: 13: Type mismatch", ""},
      {"empty file", "", "", " ! source file without delimiters ';' or ','..."},
      {"binary junk", std::string("\x01\x02$GP\0\xff\xfe,\r\n\x7f,,,$GPGGA,,\r\n", 24), "", ""},
      {"very long line", std::string(3'000'000, ','), "", ""},
  };
  for (const Case& c : cases) {
    LogRun run;
    run.source("bad.log", c.source);
    const std::string result = JobLog(run.job.ctx);
    if (std::string(c.what) == "binary junk" || std::string(c.what) == "very long line") {
      // No line of either begins with a sentence name: no point, nothing to report.
      EXPECT_EQ(result, "") << c.what;
      EXPECT_EQ(run.job.host.status(), " files successfully created, selected points 0") << c.what;
      // A log without points is no failure: the outputs exist, with their headings, a count of 0
      // and the closing blank line.
      EXPECT_EQ(run.out(".plt"), kPltHead + "0\r\n\r\n") << c.what;
      EXPECT_EQ(run.out(".srf.txt"), "\r\n") << c.what;
      EXPECT_EQ(run.out(".drd.txt"), "Longitude;Latitude;Depth,m;Offset,m;Satellite,pc;HDOP,m\r\n\r\n") << c.what;
      EXPECT_FALSE(run.has(".bad.txt")) << c.what;
      continue;
    }
    EXPECT_EQ(result, c.result) << c.what;
    if (!c.status.empty()) {
      EXPECT_EQ(run.job.host.status(), c.status) << c.what;
    }
    for (const char* suffix : {".drd.txt", ".srf.txt", ".plt", ".mp", ".bad.txt"})
      EXPECT_FALSE(run.has(suffix)) << c.what << suffix;
  }
}

TEST(JobLog, FixWithoutSatellitesMayHaveBlankFields) {
  LogRun run;
  // Blank time and position must not fail the run here, although a time such as 10h500 does. The
  // depth that follows is used up with this fix, and the next pair is read normally.
  run.source("n.log", CrLf({"$GPGGA,,,,,,0,,,,,,,,*66", Dbt("10.0"),
                            Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0")}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  EXPECT_EQ(run.out(".srf.txt"), CrLf({"37.620833,55.758333,-3.05", ""}));
}

TEST(JobLog, SourceThatCannotBeOpened) {
  LogRun run;
  // Sets the control directly, since source() would create the file.
  run.job.host.setControl("Source", run.dir.file("missing.log"));
  EXPECT_EQ(JobLog(run.job.ctx), " ! error JobLog: 53: File not found");
  EXPECT_FALSE(run.has(".plt"));
}

TEST(JobLog, StopEndsWithoutFiles) {
  LogRun run;
  run.source("s.log", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"),
                            Gga("101501", "5545.5060", "N", "03737.2620", "E"), Dbt("11.0")}));
  // The stop is requested the first time the host serves its events, before any output is in
  // place.
  run.job.host.onEvents = [&](long) { run.job.flags.StopRequest = true; };
  EXPECT_EQ(JobLog(run.job.ctx), "");
  EXPECT_EQ(run.job.host.status(), " * processing aborted by user");
  EXPECT_FALSE(run.has(".plt"));
  EXPECT_FALSE(run.has(".drd.txt"));
}

TEST(JobLog, ProgressAfterEveryElement) {
  LogRun run;
  run.job.host.keepHistory = true;
  run.source("p.log", CrLf({Gga("101500", "5545.5000", "N", "03737.2500", "E"), Dbt("10.0"), "$GPGSA,A"}));
  ASSERT_EQ(JobLog(run.job.ctx), "");
  const auto& h = run.job.host.statusHistory;
  // Must be an ASSERT, as the lines below index the history.
  ASSERT_EQ(h.size(), 3u);
  // The first text comes after the depth at element 1, when the pair has given its dot; the fix
  // alone shows nothing. Percentages are cut, not rounded: 2 / 3 gives 66. The total is 3 because
  // elements count from 0 and the last line end leaves an empty element 3.
  EXPECT_EQ(h[0], " 33% line 1/3 dot 1");
  EXPECT_EQ(h[1], " 66% line 2/3 dot 1");
  EXPECT_EQ(h[2], " files successfully created, selected points 1");
}

}  // namespace
}  // namespace sondrex::test
