#pragma once

#include <QIcon>
#include <QStringList>

// An icon of the PNG pictures in `files`, one for each size. Read as PNG
// straight away: asked to find out a file's format itself, Qt's image reader
// would first load every image format plugin there is, which costs the
// program's start a tenth of its time and a megabyte of memory.
QIcon PngIcon(const QStringList &files);
