#include "carbon/ApplicationFont.h"

#include <QApplication>
#include <QFont>

// fontconfig keeps caches that it frees only at a clean-up which Qt does not
// call, and libdbus, which Qt's X11 platform opens, keeps a buffer for the
// process's life; a sanitizer build would report them as leaks of every
// program and test with windows. Read by the leak checker of such builds only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace tw {

void installApplicationFont()
{
    QFont::insertSubstitutions("Geneva", {"Liberation Sans", "Nimbus Sans", "Arial", "Helvetica"});
    QFont font("Geneva");
    font.setPixelSize(12);
    QApplication::setFont(font);
}

} // namespace tw
