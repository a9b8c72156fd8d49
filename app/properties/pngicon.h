#pragma once

#include <QIcon>
#include <QStringList>

namespace app {

// An icon of the PNG pictures in `files`, one for each size. Read as PNG
// straight away: asked to find out a file's format itself, Qt's image reader
// would first load every image format plugin there is (GIF, ICO, JPEG, SVG
// with its library), which the program's start would wait for.
QIcon PngIcon(const QStringList &files);

} // namespace app
