#include "engine/Vessa3DMapFile.h"

#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

void ReadActorLines(const std::string& text, const std::string& header,
                    const std::function<void(const std::string& line)>& add) {
  bool reading = false;
  for (const std::string& line : rtl::SplitLines(text)) {
    if (reading && !line.empty()) {
      if (line.find('=') != std::string::npos)
        add(line);
      else
        reading = false;
    }
    if (line == "END}")
      reading = false;
    else if (line == header)
      reading = true;
  }
}

std::string TemporaryActorName(const std::string& prefix) {
  return prefix + rtl::IntToStr(rtl::Random(99999));
}
