#pragma once
// A picture in a window of its own, for where the desktop has no viewer.
#include <string>

class QWidget;

namespace sondrex {

// Shows the image file at its own size (scrolled when larger than the
// screen allows), in a window above `parent` that is deleted when closed.
// Returns it, or nullptr when the file holds no image Qt reads.
QWidget* ShowImageWindow(QWidget* parent, const std::string& path);

}  // namespace sondrex
