// The map link through sondrex-cli: the check of the library, and the calls
// the jobs make on a loaded one, in their order.
#include <cstdlib>

#include "cli_runner.h"
#include "support/ozi_standin_env.h"

namespace sondrex::test {
namespace {

const char* kCsv = "lat;lon;depth\r\n55.1;37.1;3.05\r\n55.2;37.2;3.07\r\n55.3;37.3;3.30\r\n";

TEST(CliMapLink, WithoutTheLibraryTheMessageShowsAndTheJobRunsOn) {
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "ENG", "--target-path", cli.dir.path(),
                            cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(" ! copy oziapi.dll in the program folder or system directory\n"), std::string::npos)
      << r.err;
  EXPECT_TRUE(FileExists(cli.dir.file("track.txt")));
}

TEST(CliMapLink, PartialLibraryIsRefusedAsAbsent) {
  StandInEnv env;
  LibraryFolder path(SONDREX_OZI_PARTIAL_DIR);
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--lang", "ENG", "--target-path", cli.dir.path(),
                            cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(" ! copy oziapi.dll"), std::string::npos) << r.err;
  EXPECT_TRUE(env.calls().empty());
}

TEST(CliMapLink, OziExplorerNotRunning) {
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

TEST(CliMapLink, CsvLogTrackOnTheMap) {
  StandInEnv env("1", "0");
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
  WriteFile(cli.dir.file("track.csv"), kCsv);
  const Result r = cli.run({"--set", "ViewOzi=1", "--set", "DepthDiff=10", "--set", "UseDcm=0", "--set",
                            "MaxDiff=50", "--lang", "ENG",
                            "--target-path", cli.dir.path(), cli.dir.file("track.csv")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find(" API v1.08 stand-in запущен OziExplorer v3.95.6 stand-in\n"), std::string::npos) << r.err;
  // The third row follows a gap longer than MaxDiff: a new segment, which lies on no map,
  // so the box shows, then the search. Depths in feet to 2 decimals.
  EXPECT_NE(r.err.find("Point is not on the map: Load relevant map in OziExplorer"), std::string::npos) << r.err;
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

TEST(CliMapLink, NmeaLogTrackOnTheMap) {
  StandInEnv env;
  LibraryFolder path(SONDREX_OZI_STANDIN_DIR);
  Cli cli;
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

TEST(CliMapLink, WaypointOptionUsage) {
  Cli cli;
  for (const char* bad : {"12=rock", "=fish", "x=fish", "12", "99999999999=relief"})
    EXPECT_EQ(cli.run({"--waypoint", bad, "x.sl2"}).exit, 2) << bad;
  const Result help = cli.run({"--help"});
  EXPECT_NE(help.out.find("--waypoint"), std::string::npos);
}

}  // namespace
}  // namespace sondrex::test
