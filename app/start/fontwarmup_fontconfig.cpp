#include "app/start/fontwarmup.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QString>

#include <system_error>

#include <fontconfig/fontconfig.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

namespace {

// The sans face that the program's package brings with it (it depends on
// Debian's fonts-liberation): Liberation Sans, with Arial's metrics, which
// fontconfig puts in the place of the form's Arial.
constexpr const char *kSansFace = "Liberation Sans";

} // namespace

FontWarmUp::FontWarmUp()
{
#if defined(__GLIBC__)
    // The program's few threads share one memory arena: one of its own for
    // this thread would hold on to a fifth of a megabyte that the program
    // could have used again.
    mallopt(M_ARENA_MAX, 1);
#endif
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to be had: the toolkit brings fontconfig up when it needs it.
    }
}

FontWarmUp::~FontWarmUp()
{
    if (thread_.joinable())
        thread_.join();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // The toolkit's default font, which a control without a font of its own
    // takes, names a generic family ("Sans Serif") unless the desktop names
    // a face. fontconfig gives that family whatever face its rules put
    // first, which on a system with no fonts but the package's own
    // (fonts-liberation alone) is Liberation Mono: the sans face stands in
    // for it, before the toolkit's first text. A face the desktop names is
    // found first, and kept.
    QFont::insertSubstitution(QGuiApplication::font().family(), QString::fromLatin1(kSansFace));
}

} // namespace app
