#include "platform/app/pin_modules.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace app {

void PinLoadedModules() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // Loaded already: this only marks each one as never to be unloaded.
  for (const std::string& n : names) dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace app
