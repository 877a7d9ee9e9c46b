#include "core/map_link_check.h"

#include "ozi/ozi_api.h"

namespace sondrex {

MapLinkCheck CheckMapLink(Host& host, const MessageTable& msg, OziApi* api) {
  MapLinkCheck result;
  try {
    if (!api) {
      host.beep();
      host.setStatus(msg[Msg::CopyOziApi]);
      return result;
    }
    host.setStatus(" API v" + api->getApiVersion());
    result.opened = true;
    // The same words in every language.
    host.setStatus(host.status() + " запущен OziExplorer v" + api->getVersion());
    if (api->findOzi() != 0) {
      host.beep();
      host.setStatus(msg[Msg::RunOzi]);
      return result;
    }
    result.on = true;
  } catch (...) {
    // Any other failure of the check switches the link off without a message.
    result.on = false;
  }
  return result;
}

}  // namespace sondrex
