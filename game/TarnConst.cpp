#include "game/TarnConst.h"

const char* const DetailNames[3] = {"Low", "Medium", "High"};
const char* const ResolutionNames[5] = {"640x400", "640x480", "800x600", "1024x768", "1280x1024"};
