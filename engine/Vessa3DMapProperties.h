#pragma once
// The map's information block: file name, name, author, copyright, description, song, extra
// information and screenshot.
#include <string>

class TVessa3D_MapProperties {
public:
  std::string FileName;
  std::string MapAuthor;
  std::string MapCopyrights;
  std::string MapName;
  std::string MapDescription; // "%n" read as line breaks, every line ended by CR LF
  std::string MapMusic;
  std::string MapExtraInfo;
  std::string MapScreenshot;

  void ReadMapInfo(const std::string& text);
  void Clear();
};

// "%n" to CR LF; the last line is ended too.
std::string MapDescriptionLines(const std::string& value);
