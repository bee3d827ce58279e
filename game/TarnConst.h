#pragma once
// Name tables of the options window.
extern const char* const DetailNames[3];
extern const char* const ResolutionNames[5];
