#pragma once
// Status messages and words of the three languages.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sondrex {

// Windows language identifiers.
enum : int32_t { kLangRus = 1049, kLangEng = 1033, kLangDeu = 1031 };

enum class Msg : int {
  HelpHint = 0,  // " * button '???' opens mini help file"
  BeginProcessing = 1,  // " begin processing..."
  ConfigErroneous = 2,  // " ! configuration file contains erroneous data"
  SelectSource = 3,  // " * select source file..."
  OpenFilter = 4,  // "File CSV/LOG/TXT or SL2/SL3,*.CSV;*.LOG;*.TXT;*.SL2;*.SL3;*.MP"
  SelectTargetFolder = 5,  // "Select target folder:"
  TargetAccessDenied = 6,  // " ! target folder access denied"
  UnixNewlines = 7,  // " ! Unix newlines style are not supported"
  NoDelimiters = 8,  // " ! source file without delimiters ';' or ','..."
  IntervalIncorrect = 9,  // " ! selected interval # is incorrect..."
  AbortedByUser = 10,  // " * processing aborted by user"
  ProcessStopped = 11,  // " * process stopped"
  No3dInSl2 = 12,  // " ! 3D channel is not supported in SL2..."
  EchoFolderError = 13,  // " ! error creating target folder..."
  Done = 14,  // " * done"
  MpDone = 15,  // " point file with the coordinates of the polylines created successfully"
  MpNothing = 16,  // " * polylines with depths in the source file is not found"
  LogFileError = 17,  // " ! log-file error "
  FilesCreated = 18,  // " files successfully created, selected points "
  SkipScan = 19,  // " skip scan # "
  TxtHeader = 20,  // "Longitude;Latitude;Depth,m;Offset,m;Satellite,pc;HDOP,m"
  SatellitesMissing = 21,  // "sattelites missing"
  ZeroDepth = 22,  // "zero depth"
  DistanceBetweenDots = 23,  // "distance beetween dots "
  AmountOfSatellites = 24,  // "ammout of sattelites "
  RunOzi = 25,  // " ! run OziExplorer and load appropriate target map"
  CopyOziApi = 26,  // " ! copy oziapi.dll in the program folder or system directory"
  LoadRelevantMap = 27,  // "Load relevant map in OziExplorer"
  PointNotOnMap = 28,  // "Point is not on the map"
  SpecifyPolish = 29,  // " * specify the source file in 'polish' format to continue"
  FileInUse = 30,  // " ! file in use by another application, can't read attributes"
  LogCorrupted = 31,  // " ! log-file is corrupted, there are missing or incomplete lines"
  WordDot = 32,  // "dot"
  WordLine = 33,  // "line"
  WordLines = 34,  // " lines"
  WordInLine = 35,  // " in line "
  WordFrom = 36,  // " from "
  WordTo = 37,  // "to"
  WordOffset = 38,  // "offset "
  WordScan = 39,  // " scan "
  WordDucer = 40,  // "Ducer"
  Fish = 41,  // " fish?"
  SpeedUnit = 42,  // " km/h "
  MapReading = 43,  // " map: reading "
  MapGridding = 44,  // " map: grid of # cells..."
  MapContours = 45,  // " map: contours..."
  MapWriting = 46,  // " map: writing files..."
  MapDone = 47,  // " map files successfully created, points #, cells with depth #"
  MapNoPoints = 48,  // " ! no depth points in "
  MapBadCoordinates = 49,  // " ! unusable coordinates in "
  MapLevelFailed = 50,  // " ! water levels cannot be applied: " (the reason follows)
  MapTooLarge = 51,  // " ! map extent too large for memory: # cells, at most #; --cell # fits"
  MapSourceFailed = 52,  // " ! source cannot be read: "
  MapWriteFailed = 53,  // " ! map files cannot be written: "
  PointsDone = 54,  // " point files successfully created, points "
  // Texts of our own beside the table's rows; some are the same in every language.
  NoScansUpTo = 55,  // "No scans of the selected channel up to scan " (the question of the reader)
  GoOn = 56,  // ". Go on?"
  UnknownFileType = 57,  // "неизвестный тип файла..." (no program opens the file)
  TrackCourseHeading = 58,  // "Track Course = Heading" (the hidden option's caption)
  ApiVersion = 59,  // " API v" (the map library's version follows)
  OziVersion = 60,  // " запущен OziExplorer v" (the map program's version follows)
  NoFinitePosition = 61,  // " ! scan without finite position, heading or course, " (a report line; the offset follows)
  MapReachUnbounded = 62,  // " ! map extent too large for memory: --reach # m leaves the grid no bounds"
  MapNoDepth = 63,  // " ! no cell has a depth: no cell centre lies within --reach # m of a point"
  MapBadDepth = 64,  // " ! unusable depth (no finite number) in "
  MapOneLine = 65,  // " * points on one straight line: ..." (a note: how their cells got depths)
  MapShoreFailed = 66,  // " ! shoreline without polygon or line, or unreadable: "
  ReviewCutShort = 67,  // " ! review cut short, own depth row beyond 16 bits, " (a report line; the offset follows)
  WordYes = 68,  // "Yes" (the reader's question)
  WordNo = 69,  // "No"
  HelpNotOpened = 70,  // " * no program opens the help file: " (its path follows)
  AlreadyRunning = 71,  // "sondrex is already running." (a second start of the window)
  MapModuleMissing = 72,  // " ! the depth-map module cannot be loaded: " (the reason follows)
  TargetNameIncorrect = 73,  // " ! target file name is incorrect..." (a control character in it)
  ImpossiblePosition = 74,   // "impossible position": a latitude beyond ±90° or longitude beyond ±180° (report)
  OziApi32Bit = 75,  // " ! oziapi.dll is there, but it is a 32-bit library..." (a 64-bit build found only that)
  // The sonar pictures and the sidescan mosaic.
  ImageDrawing = 76,  // " image: # scans..."
  ImageDone = 77,  // " pictures successfully created, scans #, pictures #"
  ImageWriteFailed = 78,  // " ! pictures cannot be written: "
  NoScansOfChannel = 79,  // " ! no scans of channel # in " (the file and the channels found follow)
  MosaicPainting = 80,  // " mosaic: # cells..."
  MosaicDone = 81,  // " mosaic files successfully created, scans #, cells with echo #"
  MosaicTooLarge = 82,  // " ! mosaic extent too large for memory: # cells, at most #; --cell # fits"
  MosaicWriteFailed = 83,  // " ! mosaic files cannot be written: "
  MosaicNoGround = 84,  // " ! no Sidescan sample reaches the ground (all in the water column): "
  PortSide = 85,  // "port": over the left half of a Sidescan picture
  StarboardSide = 86,  // "starboard": over its right half
  MosaicWriting = 87,  // " mosaic: writing files..."
  MosaicReading = 88,  // " mosaic: reading " (the file follows)
  MapWindowDefaults = 89,  // "; each trip at its own level, no calibration..." (after the MAP button's final status)
  PointsWriteFailed = 90,  // " ! point files cannot be written: "
  PointsWriting = 91,  // " points: writing files..."
  PointsReading = 92,  // " points: reading " (the file follows)
  Count
};

class MessageTable {
public:
  // Empty until a language is applied.
  MessageTable() = default;
  explicit MessageTable(int32_t langId) { apply(langId); }

  // Fills the set from the language's column; any other id changes nothing.
  // Returns false for an unknown id.
  bool apply(int32_t langId);
  int32_t langId() const { return langId_; }
  const std::string& operator[](Msg m) const { return texts_[static_cast<int>(m)]; }
  // Width allowance of the transducer word in the offset diagram.
  int ducerWidth() const { return ducerWidth_; }

  // "RUS"/"ENG"/"DEU" to 1049/1033/1031; 0 for anything else.
  static int32_t langIdFromCode(std::string_view code);
  static std::string_view codeFromLangId(int32_t langId);

private:
  std::array<std::string, static_cast<int>(Msg::Count)> texts_{};
  int32_t langId_ = 0;
  int ducerWidth_ = -95;
};

}  // namespace sondrex
