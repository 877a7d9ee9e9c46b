#pragma once
// The exports of the OziExplorer API library as the map program's maker
// publishes them: ANSI texts, 32-bit whole numbers, 64-bit floats (decimal
// degrees, WGS 84). The loader takes its pointer types from here and the
// test stand-in defines them, so both keep one set of signatures.
#ifdef _WIN32
#define OZI_CALL __stdcall
#else
#define OZI_CALL
#endif

#ifndef OZI_EXPORT
#define OZI_EXPORT
#endif

extern "C" {
// Texts come back through a pointer to the library's buffer and its length.
OZI_EXPORT int OZI_CALL oziGetApiVersion(char** text, int* length);
OZI_EXPORT int OZI_CALL oziGetVersion(char** text, int* length);
OZI_EXPORT int OZI_CALL oziFindOzi();  // 0 when OziExplorer runs
OZI_EXPORT int OZI_CALL oziCloseApi();
OZI_EXPORT int OZI_CALL oziShowAllTracks();
OZI_EXPORT int OZI_CALL oziShowTrack(int* track);
OZI_EXPORT int OZI_CALL oziCreateTrackPoint(int track, int code, double lat, double lon,
                                            double altitudeFt, double oleDate);
OZI_EXPORT int OZI_CALL oziCenterMapAtPosition(double lat, double lon);
OZI_EXPORT int OZI_CALL oziCenterMapAtPositionWithMark(double lat, double lon);
OZI_EXPORT int OZI_CALL oziIsPositionOnMap(double lat, double lon);  // 0: on no loaded map
OZI_EXPORT int OZI_CALL oziFindMapAtPosition(double lat, double lon);
// Returns the new waypoint's number.
OZI_EXPORT int OZI_CALL oziCreateWP(const char* name, int symbol, double lat, double lon,
                                    double altitude, double oleDate, int mapDisplayFormat,
                                    int pointerDirection, int garminDisplayFormat, int foreColour,
                                    int backColour, int proximityDistance, const char* description,
                                    int fontSize, int fontStyle, int symbolSize);
}
