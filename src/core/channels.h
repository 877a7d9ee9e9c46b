#pragma once
// The echogram channels a user can select: the channel code of the frames,
// the caption of its option button (the same in every language) and the names
// the command line takes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sondrex {

struct ChannelInfo {
  uint8_t code;
  std::string_view button;   // option button of the group `UseTyp`
  std::string_view cliName;  // --channel takes this name or the code
};

inline constexpr ChannelInfo kChannels[] = {
    {0, "Primary", "primary"},
    {2, "Downscan", "downscan"},
    {5, "Sidescan", "sidescan"},
    {9, "3D", "3d"},
};

// Selected at every start of the window.
inline constexpr uint8_t kDefaultChannel = 2;

// nullptr for a code that is no selectable channel.
const ChannelInfo* FindChannel(int code);
// By its command-line name in any letter case or its code as text ("primary",
// "Primary", "0"); nullptr otherwise.
const ChannelInfo* FindChannelByName(std::string_view text);

// A command with a --channel option names channels by its values; one
// without it by the option buttons' names.
enum class ChannelNaming { Option, Button };

// "2 (--channel downscan)" (Button: "2 (Downscan)") for a channel the user
// can select, else the bare code.
std::string ChannelLabel(uint8_t code, ChannelNaming naming = ChannelNaming::Option);
// The channel codes 0..255 that `which` picks as a user selects them
// ("--channel primary, --channel downscan"), then those no --channel value
// selects, by their codes. Button: each as ChannelLabel names it
// ("0 (Primary), 2 (Downscan), 7").
std::string ChannelLabels(const std::function<bool(uint8_t code)>& which,
                          ChannelNaming naming = ChannelNaming::Option);

}  // namespace sondrex
