// hpsVRMLSetFileRoot: the directory tree that the files Inlines and
// EXTERNPROTOs name must lie in (base/LocalFiles.h keeps it).
#include <hpsVRML.h>

#include "base/ApiLock.h"
#include "base/LocalFiles.h"

int hpsVRMLSetFileRoot(const char* directory) {
    const hpsvrml::ApiLock lock; // the reads that follow use it
    return hpsvrml::setFileRoot(directory) ? 1 : 0;
}
