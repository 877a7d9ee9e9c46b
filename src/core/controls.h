#pragma once
// Names of the window's controls as the jobs, the window and the command line
// use them: the settings file keys them by these names too.
#include <string_view>

namespace sondrex::ctl {

// Text boxes, in the order the settings file keeps them.
inline constexpr char Source[] = "Source";
inline constexpr char TargetPath[] = "TargetPath";
inline constexpr char TargetName[] = "TargetName";
inline constexpr char DepthMP[] = "DepthMP";
inline constexpr char MaxDiff[] = "MaxDiff";
inline constexpr char DistDiff[] = "DistDiff";
inline constexpr char MaxGrad[] = "MaxGrad";
inline constexpr char DepthDiff[] = "DepthDiff";
inline constexpr char DepthSm[] = "DepthSm";
inline constexpr char DefLvl[] = "DefLvl";
inline constexpr char DefSlp[] = "DefSlp";
inline constexpr char ScanSkip[] = "ScanSkip";
inline constexpr char ScanCut[] = "ScanCut";
inline constexpr char DucerX[] = "DucerX";
inline constexpr char DucerY[] = "DucerY";
inline constexpr char MaxSide[] = "MaxSide";
inline constexpr char MaxProc[] = "MaxProc";
// The contrast scroll bar.
inline constexpr char EhoSens[] = "EhoSens";
// Check boxes: "0" clear, "1" ticked, "2" greyed.
inline constexpr char MakeCut[] = "MakeCut";
inline constexpr char HideCut[] = "HideCut";
inline constexpr char SaveGraf[] = "SaveGraf";
inline constexpr char UseBeep[] = "UseBeep";
inline constexpr char UseDcm[] = "UseDcm";
inline constexpr char UseMet[] = "UseMet";
inline constexpr char UseRev[] = "UseRev";
inline constexpr char UseHead[] = "UseHead";
inline constexpr char UseXYZ[] = "UseXYZ";
inline constexpr char UseUTM[] = "UseUTM";
inline constexpr char MakeGraf[] = "MakeGraf";
// The channel group's number and the language box's text.
inline constexpr char UseEho[] = "UseEho";
inline constexpr char DefLang[] = "DefLang";
// Not kept in the settings file.
inline constexpr char UseRad[] = "UseRad";
inline constexpr char ViewOzi[] = "ViewOzi";
// The speed box the echogram job fills.
inline constexpr char SPD[] = "SPD";

}  // namespace sondrex::ctl
