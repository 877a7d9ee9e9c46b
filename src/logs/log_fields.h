#pragma once
// Fields and numbers of the log lines, as the CSV and NMEA jobs read them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sondrex::logs {

// ";" when the header holds one, else "," when it holds one, else 0.
char FieldDelimiter(std::string_view header);
void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields);
// The text up to the first delimiter.
std::string_view FirstField(std::string_view line, char delimiter);

// Numbers as the log holds them ("." as point); Failure 13 when not a number.
double NumberOf(std::string_view text);
float SingleOf(std::string_view text);
// Rounded to a whole number with ties to even; Failure 6 beyond 32 bits.
int32_t WholeOf(double value);
double RoundHalfEven(double x, int decimals);

// Coordinates and depths as the outputs write them: "0.5", never ".5".
std::string CoordText(double value);

}  // namespace sondrex::logs
