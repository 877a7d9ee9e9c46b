// The run-time loading of the map library, against the stand-ins the build makes.
#include <gtest/gtest.h>

#include "ozi/ozi_api.h"
#include "support/library_head.h"
#include "support/ozi_standin_env.h"

namespace sondrex::test {
namespace {

// The log is compared once at the end, so the order of the calls here must match the order of the
// expected lines.
TEST(LoadOziApi, EveryOperationReachesTheLibraryWithItsArguments) {
  StandInEnv env("1", "0", "41");
  auto api = LoadOziApiFile(StandInPath(SONDREX_OZI_STANDIN_DIR));
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->getApiVersion(), "1.08 stand-in");
  EXPECT_EQ(api->getVersion(), "3.95.6 stand-in");
  EXPECT_EQ(api->findOzi(), 0);
  api->showAllTracks();
  api->showTrack(1);
  // The log prints positions with nine decimals, the altitude with four and the date with seven,
  // so 11.5 is expected as 11.5000.
  api->createTrackPoint(1, 1, 55.751234567, -37.501234567, 11.5, 43586.4253588);
  api->centerMapAtPosition(-1.25, 2.5);
  api->centerMapAtPositionWithMark(3.125, -4.0625);
  EXPECT_EQ(api->isPositionOnMap(5.5, 6.5), 0);
  api->findMapAtPosition(7.5, 8.5);
  OziWaypoint wp{"3.45", 70, 55.75, 37.5, 3.45, 43586.5, 3, 0, 0, 0, 65535, 0, "1234 4.8 km/h ", 6, 0, 17};
  EXPECT_EQ(api->createWaypoint(wp), 41);
  wp.symbol = 23;
  EXPECT_EQ(api->createWaypoint(wp), 42);
  api->closeApi();
  const std::vector<std::string> expected = {
      "oziGetApiVersion",
      "oziGetVersion",
      "oziFindOzi",
      "oziShowAllTracks",
      "oziShowTrack 1",
      "oziCreateTrackPoint 1 1 55.751234567 -37.501234567 11.5000 43586.4253588",
      "oziCenterMapAtPosition -1.250000000 2.500000000",
      "oziCenterMapAtPositionWithMark 3.125000000 -4.062500000",
      "oziIsPositionOnMap 5.500000000 6.500000000",
      "oziFindMapAtPosition 7.500000000 8.500000000",
      "oziCreateWP \"3.45\" 70 55.750000000 37.500000000 3.4500 43586.5000000 3 0 0 0 65535 0 "
      "\"1234 4.8 km/h \" 6 0 17",
      "oziCreateWP \"3.45\" 23 55.750000000 37.500000000 3.4500 43586.5000000 3 0 0 0 65535 0 "
      "\"1234 4.8 km/h \" 6 0 17",
      "oziCloseApi",
  };
  // Equality of the whole list also catches a call made twice, out of order or during loading.
  EXPECT_EQ(env.calls(), expected);
}

TEST(LoadOziApi, AnswersOfAMapProgramThatDoesNotRun) {
  StandInEnv env("0", "1");
  auto api = LoadOziApiFile(StandInPath(SONDREX_OZI_STANDIN_DIR));
  ASSERT_NE(api, nullptr);
  // With "0" for running, oziFindOzi answers 1; zero means found.
  EXPECT_NE(api->findOzi(), 0);
  EXPECT_EQ(api->isPositionOnMap(1, 2), 1);
}

TEST(LoadOziApi, LibraryWithoutEveryExportOrNoneAtAllIsRefused) {
  StandInEnv env;
  // The partial build lacks oziFindMapAtPosition and oziCreateWP, and a library short of any
  // export gives a null pointer.
  EXPECT_EQ(LoadOziApiFile(StandInPath(SONDREX_OZI_PARTIAL_DIR)), nullptr);
  TempDir empty;
  EXPECT_EQ(LoadOziApiFile(empty.file(kOziLibraryName)), nullptr);
  // Now the file exists but cannot be loaded, unlike the absent file just before.
  WriteFile(empty.file(kOziLibraryName), "not a library");
  EXPECT_EQ(LoadOziApiFile(empty.file(kOziLibraryName)), nullptr);
  EXPECT_TRUE(env.calls().empty());
}

TEST(LibraryWordBits, ElfClassAndPeMagic) {
  std::string peOffsetBeyond = PeHead(32);
  // The four bytes at 0x3C hold the little-endian offset of the PE signature.
  le::PutU32(reinterpret_cast<uint8_t*>(peOffsetBeyond.data()) + 0x3C, 600);
  std::string noPeSignature = PeHead(64);
  noPeSignature[0x80] = 'X';
  std::string otherElfClass = ElfHead(32);
  // Byte 4 of an ELF file is its class: 1 for 32 bits, 2 for 64.
  otherElfClass[4] = 3;
  const struct {
    const char* name;
    std::string head;
    // 0 stands for a head whose word size cannot be told. The cut at 0x80 + 25 keeps the 4-byte
    // signature, the 20-byte COFF header and one of the two magic bytes.
    int bits;
  } cases[] = {
      {"ELF 32", ElfHead(32), 32},         {"ELF 64", ElfHead(64), 64},
      {"PE32", PeHead(32), 32},            {"PE32+", PeHead(64), 64},
      {"PE cut before its magic", PeHead(32).substr(0, 0x80 + 25), 0},
      {"PE offset beyond the bytes", peOffsetBeyond, 0},
      {"no PE signature", noPeSignature, 0},
      {"ELF of no known class", otherElfClass, 0},
      {"ELF signature only", "\x7f" "ELF", 0},
      {"DOS header cut", PeHead(64).substr(0, 0x3E), 0},
      {"text", "not a library", 0},        {"empty", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LibraryWordBits(c.head), c.bits) << c.name;
}

TEST(LibraryWordBits, TheStandInIsBuiltForThisProgram) {
  // A process can only load a library of its own word size, so a mismatch here would make the
  // loading tests fail too.
  EXPECT_EQ(LibraryWordBits(ReadFile(StandInPath(SONDREX_OZI_STANDIN_DIR))), static_cast<int>(8 * sizeof(void*)));
}

}  // namespace
}  // namespace sondrex::test
