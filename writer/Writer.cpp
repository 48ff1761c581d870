// Placeholder until the writer lands.
#include <hpsVRML.h>

int hpsWriteBogusVRMLFile(const char*, hpsSeparator*) { return 0; }
