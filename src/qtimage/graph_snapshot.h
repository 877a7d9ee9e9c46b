#pragma once
// The snapshot of the graphs, from the pictures themselves: ECHO, SMPL and
// METR side by side at their on-screen pixel sizes on the window's face
// colour, 419 x 420, as a Windows bitmap. Qt GUI only, no widgets, so the
// window and sondrex-cli save the same files.
#include <QImage>

#include <string>

namespace sondrex {

QImage GraphSnapshot(const QImage& echo, const QImage& smpl, const QImage& metr);
// The bytes of a Windows bitmap file (24 bits per pixel); empty when Qt's
// writer fails.
std::string BitmapFileBytes(const QImage& image);

}  // namespace sondrex
