#pragma once
// The check made when the map link is switched on: the versions of the
// library and of OziExplorer on the status line, and whether it runs.
#include "core/host.h"
#include "core/messages.h"

namespace sondrex {

class OziApi;

struct MapLinkCheck {
  bool on = false;      // the link stays on
  bool opened = false;  // the library was opened: closing the program ends the link
};

// `api` is nullptr when the library could not be loaded.
MapLinkCheck CheckMapLink(Host& host, const MessageTable& msg, OziApi* api);

}  // namespace sondrex
