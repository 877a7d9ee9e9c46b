// The OziExplorer link through sondrex-cli: the check of the library, and the calls
// the jobs make on a loaded one, in their order.
#include <cstdio>
#include <cstdlib>

#include "cli_runner.h"
#include "slbuilder/sl_builder.h"
#include "support/library_head.h"
#include "support/ozi_standin_env.h"

namespace sondrex::test {
namespace {

// With DepthDiff=10 the track test expects map calls for the first and third rows only: 3.07 is
// 0.02 from 3.05, while 3.30 is 0.25 from it.
const char* kCsv = "lat;lon;depth\r\n55.1;37.1;3.05\r\n55.2;37.2;3.07\r\n55.3;37.3;3.30\r\n";

TEST(CliOziLink, WithoutTheLibraryTheMessageShowsAndTheJobRunsOn) {
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "ENG", "--target-path", cli.dir.path(),
                            cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  const std::string message = " ! copy oziapi.dll in the program folder or system directory\n";
  const size_t at = r.err.find(message);
  EXPECT_NE(at, std::string::npos) << r.err;
  // Starting at at + 1 skips the match already found, so any further hit is a repeat of the
  // message.
  EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << r.err;  // once
  EXPECT_TRUE(FileExists(cli.dir.file("track.txt")));
#ifndef _WIN32
  // The message keeps the library's Windows name; the note names the one looked for.
  EXPECT_NE(r.err.find("ViewOzi: no libOziAPI.so in the program's folder or on the library path"), std::string::npos)
      << r.err;
#endif
}

TEST(CliOziLink, PartialLibraryIsRefusedAsAbsent) {
  StandInEnv env;
  LibraryFolder path(SONDREX_OZI_PARTIAL_DIR);
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "ENG", "--target-path", cli.dir.path(),
                            cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(" ! copy oziapi.dll"), std::string::npos) << r.err;
  // The empty list shows that the library was refused before any recorded call was made on it.
  EXPECT_TRUE(env.calls().empty());
}

// OziExplorer's library is 32-bit: a 64-bit build that finds only such a one
// says which build to take instead of asking for the file.
TEST(CliOziLink, A32BitLibraryNamesTheBuildToTake) {
  // The expectation follows the pointer size of the test itself, so the test and sondrex-cli must
  // be built with the same number of bits.
  const bool bits64 = sizeof(void*) == 8;
  // Only a 32-bit library met by a 64-bit program gets the hint about the build. In the other
  // combinations the usual request to copy the file stays, as the last row checks for a 64-bit
  // head.
  const struct {
    const char* lang;
    int libraryBits;
    const char* message;
  } cases[] = {
      {"ENG", 32, bits64 ? " ! oziapi.dll is there, but it is a 32-bit library that this 64-bit program cannot load: "
                           "take the 32-bit build of the program\n"
                         : " ! copy oziapi.dll in the program folder or system directory\n"},
      {"RUS", 32, bits64 ? " ! файл oziapi.dll есть, но это 32-разрядная библиотека, которую 64-разрядная программа "
                           "загрузить не может: возьмите 32-разрядную сборку программы\n"
                         : " ! перепишите файл oziapi.dll в папку с программой или в системный каталог\n"},
      {"DEU", 32, bits64 ? " ! Die Datei oziapi.dll ist vorhanden, aber eine 32-Bit-Bibliothek, die dieses 64-Bit-"
                           "Programm nicht laden kann: Nehmen Sie die 32-Bit-Ausgabe des Programms\n"
                         : " ! Die Datei oziapi.dll in den Programmordner oder Systemkatalog umspeichern\n"},
      {"ENG", 64, " ! copy oziapi.dll in the program folder or system directory\n"},
  };
  for (const auto& c : cases) {
    Cli cli;
    const TempDir libraries;
    // The file has the name the program looks for but only the head of a library, which is enough
    // to tell its bits.
    WriteFile(libraries.file(kOziLibraryName), LibraryHead(c.libraryBits));
    // Declared after libraries and so destroyed before it: the folder outlives the object that
    // points to it.
    LibraryFolder path(libraries.path());
    WriteFile(cli.dir.file("track.csv"), kCsv);
    const Result r = cli.run({"--set", "ViewOzi=1", "--lang", c.lang, "--target-path", cli.dir.path(),
                              cli.dir.file("track.csv")});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.lang << c.libraryBits << r.err;
    EXPECT_TRUE(FileExists(cli.dir.file("track.txt")));
  }
}

TEST(CliOziLink, OziExplorerNotRunning) {
  // With "0" the check gets as far as oziFindOzi and ends in the request to start OziExplorer, so
  // no track calls follow.
  StandInEnv env("0");
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "DEU", "--target-path", cli.dir.path(),
                            cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(" ! OziExplorer starten und die notwendige Karte laden\n"), std::string::npos) << r.err;
  // Checked, then closed when the program ends; the job makes no calls.
  EXPECT_EQ(env.calls(), (std::vector<std::string>{"oziGetApiVersion", "oziGetVersion", "oziFindOzi",
                                                   "oziCloseApi"}));
  EXPECT_TRUE(FileExists(cli.dir.file("track.txt")));
}

// The date argument of a log job's track point is today's; the rest is exact.
std::vector<std::string> WithoutTrackDates(std::vector<std::string> calls) {
  for (std::string& c : calls)
    if (c.rfind("oziCreateTrackPoint ", 0) == 0) c = c.substr(0, c.rfind(' '));
  return calls;
}

TEST(CliOziLink, CsvLogTrackOnTheMap) {
  StandInEnv env("1", "0");
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--set", "DepthDiff=10", "--set", "UseDcm=0", "--set",
                            "MaxDiff=50", "--lang", "ENG",
                            "--target-path", cli.dir.path(), cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The word between the two versions stays Russian even with --lang ENG.
  EXPECT_NE(r.err.find(" API v1.08 stand-in запущен OziExplorer v3.95.6 stand-in\n"), std::string::npos) << r.err;
  // The third row follows a gap longer than MaxDiff: a new segment, which lies on no map,
  // so the box shows, then the search. Depths in feet to 2 decimals.
  EXPECT_NE(r.err.find("Point is not on the map: Load relevant map in OziExplorer"), std::string::npos) << r.err;
  // Depths are converted to feet and then rounded: 3.05 / 0.3048 = 10.0066 gives 10.01, and 3.30 /
  // 0.3048 = 10.8268 gives 10.83. The second argument is 1 where a segment starts; only that point
  // is asked about with oziIsPositionOnMap, and the answer "0" of the environment leads on to
  // oziFindMapAtPosition.
  EXPECT_EQ(WithoutTrackDates(env.calls()),
            (std::vector<std::string>{
                "oziGetApiVersion", "oziGetVersion", "oziFindOzi", "oziShowAllTracks", "oziShowTrack 1",
                "oziCreateTrackPoint 1 0 55.100000000 37.100000000 10.0100",
                "oziCenterMapAtPosition 55.100000000 37.100000000",
                "oziCreateTrackPoint 1 1 55.300000000 37.300000000 10.8300",
                "oziCenterMapAtPosition 55.300000000 37.300000000",
                "oziIsPositionOnMap 55.300000000 37.300000000",
                "oziFindMapAtPosition 55.300000000 37.300000000", "oziCloseApi"}));
}

TEST(CliOziLink, NmeaLogTrackOnTheMap) {
  StandInEnv env;
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
  // The expected point is the second fix: 5545.6000 is 55 + 45.6 / 60 = 55.76 and 03737.3500 is 37
  // + 37.35 / 60 = 37.6225. Its depth of 12.0000 agrees with the feet field; 3.66 m converted and
  // rounded would be 12.01.
  const std::string log =
      "$GPRMC,101500,A,5545.5000,N,03737.2500,E,0.0,0.0,010519,,*00\r\n"
      "$GPGGA,101500,5545.5000,N,03737.2500,E,1,08,0.9,1,M,1,M,,*47\r\n"
      "$SDDBT,10.0,f,3.05,M,1.6,F*00\r\n"
      "$GPGGA,101501,5545.6000,N,03737.3500,E,1,08,0.9,1,M,1,M,,*47\r\n"
      "$SDDBT,12.0,f,3.66,M,2.0,F*00\r\n";
  WriteFile(cli.dir.file("boat.log"), log);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "ENG", "--target-path", cli.dir.path(),
                            cli.dir.file("boat.log")});
  EXPECT_EQ(r.exit, 0) << r.err;
  // One point selected; the log's track starts a segment at its first point, which lies on a map.
  EXPECT_EQ(WithoutTrackDates(env.calls()),
            (std::vector<std::string>{"oziGetApiVersion", "oziGetVersion", "oziFindOzi", "oziShowAllTracks",
                                      "oziShowTrack 1", "oziCreateTrackPoint 1 1 55.760000000 37.622500000 12.0000",
                                      "oziCenterMapAtPosition 55.760000000 37.622500000",
                                      "oziIsPositionOnMap 55.760000000 37.622500000", "oziCloseApi"}))
      << r.out;
}

// Downscan scans with even recorded indices 0..2(n-1), a primary scan between each.
void WriteEvenScans(const std::string& path, int n) {
  slb::RecordingBuilder b(2);
  for (int i = 0; i < n; ++i) {
    // Channel 2 comes first in each pair, so it gets the even index and channel 0 the odd one
    // after it: i = 4 gives 8 and 9. With n = 30 the last index is 59.
    for (uint8_t ch : {uint8_t(2), uint8_t(0)}) {
      slb::FrameSpec f;
      f.channel = ch;
      f.frameIndex = 2 * i + (ch == 0);
      f.gridEasting = 4200000 + 3 * i;
      f.gridNorthing = 7500000 + 2 * i;
      // Depth and time grow with i, so each pair can be told apart: i = 4 is 11 ft at 4 s, i = 10
      // is 12.5 ft at 10 s. The waypoint test relies on these seconds for its dates.
      f.depthFt = 10.0f + static_cast<float>(i) / 4;
      f.recordingTime = 1556705554;
      f.elapsedMs = i * 1000;
      f.samples.assign(64, 9);
      b.add(f);
    }
  }
  b.writeTo(path);
}

// Drops the exit code, so a command that fails shows only through text that differs from the
// expected.
std::string Output(const std::string& command) {
  std::string out;
  RunShell(command, out);
  return out;
}

TEST(CliOziLink, MarksNoScanReachedAreNamed) {
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteEvenScans(src, 30);
  // Thirty pairs end at index 59, so the mark is never reached. That is no error: the run ends
  // with 0, names the mark and writes no waypoint file.
  const Result r = cli.run({"--waypoint", "9999=fish", "--target-path", cli.dir.path(), src});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("--waypoint 9999: no scan 9999 or later was processed; no waypoint\n"), std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(cli.dir.file("lake_usr.wpt")));
}

TEST(CliOziLink, WaypointsOnTheMapInTheFileAndAsSnapshots) {
#ifndef SONDREX_WITH_QTIMAGE
  GTEST_SKIP() << "sondrex-cli built without Qt draws no pictures and saves no snapshots";
#endif
  // The "3" comes back in the waypoint file below, where the two waypoints carry the numbers 3 and
  // 4.
  StandInEnv env("1", "1", "3");
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
  const std::string src = cli.dir.file("lake.sl2");
  WriteEvenScans(src, 30);
  const std::string out = cli.dir.file("out");
  // No scan 7: its mark goes to scan 8. The later of two marks for one scan wins.
  const Result r = cli.run({"--set", "ViewOzi=1", "--set", "DistDiff=0", "--waypoint", "7=relief", "--waypoint",
                            "20=relief", "--waypoint", "20=fish", "--target-path", out, src});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::string> points = NonEmptyLines(ReadFile(out + "/lake.csv"));
  // With DistDiff=0 each downscan scan gives a row and the primary scans give none. The count must
  // hold before the rows are picked by index.
  ASSERT_EQ(points.size(), 30u);
  // Row numbers are half the recorded indices: scan 8 is points[4], scan 20 is points[10]. Fields
  // 0 and 1 are the position, field 2 the depth that also serves as the waypoint's name.
  const std::vector<std::string> at8 = CommaFields(points[4]), at20 = CommaFields(points[10]), at0 = CommaFields(points[0]);

  std::vector<std::string> calls = env.calls();
  // Five calls for the check and the track display, three for the track's first point, two
  // waypoints and the close. The assertion keeps the indexing below in range.
  ASSERT_EQ(calls.size(), 11u) << r.err;
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            (std::vector<std::string>{"oziGetApiVersion", "oziGetVersion", "oziFindOzi", "oziShowAllTracks",
                                      "oziShowTrack 1"}));
  // Numbers as the stand-in logs them: degrees to 9 decimals, metres and feet to 4.
  auto num = [](double v, int decimals) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::string(buf);
  };
  auto pos = [&](const std::vector<std::string>& p) { return num(std::stod(p[0]), 9) + " " + num(std::stod(p[1]), 9); };
  // Days counted so that 1970-01-01 is 25569, with the time as a fraction: 1556705554 / 86400 is
  // about 18017.4253935, so date(0) is 43586.4253935. The argument is the scan's elapsed time in
  // seconds.
  auto date = [&](int seconds) { return num(25569.0 + (1556705554 + seconds) / 86400.0, 7); };
  // Of the 30 points only the first gets a track call; as the start of a segment it is also
  // checked against the map.
  EXPECT_EQ(calls[5], "oziCreateTrackPoint 1 1 " + pos(at0) + " 10.0000 " + date(0));
  // A sonar recording is centred with a mark, while the log jobs above use the plain
  // oziCenterMapAtPosition.
  EXPECT_EQ(calls[6], "oziCenterMapAtPositionWithMark " + pos(at0));
  EXPECT_EQ(calls[7], "oziIsPositionOnMap " + pos(at0));
  // The mark asked for at 7 carries the text "8 ", the scan it went to, and that scan's date, 4 s
  // after the start.
  EXPECT_EQ(calls[8], "oziCreateWP \"" + at8[2] + "\" 70 " + pos(at8) + " " + num(std::stod(at8[2]), 4) + " " +
                          date(4) + " 3 0 0 0 65535 0 \"8 \" 6 0 17");
  // The relief and fish marks differ in three numbers: 70, 0 and 65535 above against 23, 2 and
  // 16776960 here. Finding the fish numbers shows that the later mark for scan 20 won.
  EXPECT_EQ(calls[9], "oziCreateWP \"" + at20[2] + "\" 23 " + pos(at20) + " " + num(std::stod(at20[2]), 4) + " " +
                          date(10) + " 3 2 0 0 16776960 0 \"20 \" 6 0 17");
  EXPECT_EQ(calls[10], "oziCloseApi");

  // The map program's numbers in the file, which GPSBabel reads with the points' coordinates.
  const std::vector<std::string> wpt = NonEmptyLines(ReadFile(out + "/lake_usr.wpt"));
  // The waypoints stand in the last two lines, behind four lines of header.
  ASSERT_EQ(wpt.size(), 6u);
  EXPECT_EQ(wpt[4].substr(0, 2), "3,");
  EXPECT_EQ(wpt[5].substr(0, 2), "4,");
  // The readers of these files where the machine has them (a Windows test run has neither).
  if (HaveTool("gpsbabel")) {
    const std::string csv = Output("gpsbabel -w -i ozi -f " + ShellQuoted(out + "/lake_usr.wpt") + " -o unicsv -F -");
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < csv.size()) {
      const size_t end = csv.find('\n', start);
      rows.push_back(CommaFields(csv.substr(start, end - start)));
      // A last line without a line end gives npos; substr then takes the rest, and setting start
      // to the size ends the loop.
      start = end == std::string::npos ? csv.size() : end + 1;
    }
    // One row of column names and two waypoints, hence rows[i + 1] below.
    ASSERT_EQ(rows.size(), 3u) << csv;
    for (int i = 0; i < 2; ++i) {
      const std::vector<std::string>& point = i == 0 ? at8 : at20;
      EXPECT_NEAR(std::stod(rows[i + 1][1]), std::stod(point[0]), 1e-6) << csv;
      EXPECT_NEAR(std::stod(rows[i + 1][2]), std::stod(point[1]), 1e-6) << csv;
    }
  }
  if (HaveTool("identify")) {
    // The snapshots are named after the scans reached, so the mark at 7 gives 8.bmp.
    for (const char* shot : {"/8.bmp", "/20.bmp"})
      EXPECT_EQ(Output("identify -format '%m %wx%h' " + ShellQuoted(out + shot)), "BMP3 419x420") << shot;
  }
}

TEST(CliOziLink, WaypointOptionUsage) {
  Cli cli;
  // In turn an unknown kind, an empty number, a number that is none, a missing "=" and a number
  // too large for 32 bits.
  for (const char* bad : {"12=rock", "=fish", "x=fish", "12", "99999999999=relief"})
    EXPECT_EQ(cli.run({"--waypoint", bad, "x.sl2"}).exit, 2) << bad;
  const Result help = cli.run({"--help"});
  EXPECT_NE(help.out.find("--waypoint"), std::string::npos);
}

}  // namespace
}  // namespace sondrex::test
