/*
 * Looks channels up in kChannels, by code or by text, and builds the wording that names them in
 * messages. Both label functions fall back to the bare number for a code outside the table, so
 * that one can be named as well.
 */
#include "core/channels.h"

#include <string>

#include "base/text.h"

namespace sondrex {

const ChannelInfo* FindChannel(int code) {
  for (const ChannelInfo& c : kChannels)
    if (c.code == code) return &c;
  return nullptr;
}

const ChannelInfo* FindChannelByName(std::string_view text) {
  for (const ChannelInfo& c : kChannels)
    if (EqualsNoCase(text, c.cliName) || text == std::to_string(c.code)) return &c;
  return nullptr;
}

std::string ChannelLabel(uint8_t code, ChannelNaming naming) {
  std::string s = std::to_string(code);
  if (const ChannelInfo* c = FindChannel(code))
    s += naming == ChannelNaming::Option ? " (--channel " + std::string(c->cliName) + ")"
                                         : " (" + std::string(c->button) + ")";
  return s;
}

std::string ChannelLabels(const std::function<bool(uint8_t code)>& which, ChannelNaming naming) {
  if (naming == ChannelNaming::Button) {
    std::string all;
    // An int counter, since a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c)
      if (which(static_cast<uint8_t>(c))) all += (all.empty() ? "" : ", ") + ChannelLabel(static_cast<uint8_t>(c), naming);
    return all;
  }
  // Kept apart so that the closing remark covers only codes outside the table: 2 and 7 give
  // "--channel downscan; channel 7 (no --channel value selects it)".
  std::string selectable, other;
  for (int c = 0; c < 256; ++c) {
    if (!which(static_cast<uint8_t>(c))) continue;
    if (const ChannelInfo* info = FindChannel(c)) {
      selectable += selectable.empty() ? "--channel " : ", --channel ";
      selectable += info->cliName;
    } else {
      other += other.empty() ? "" : ", ";
      other += std::to_string(c);
    }
  }
  if (other.empty()) return selectable;
  // The list holds a comma only from its second code on.
  const bool one = other.find(',') == std::string::npos;
  other = (one ? "channel " : "channels ") + other +
          (one ? " (no --channel value selects it)" : " (no --channel value selects them)");
  return selectable.empty() ? other : selectable + "; " + other;
}

}  // namespace sondrex
