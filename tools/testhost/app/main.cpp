// qb318-testhost: loads plug-in bundles and drives them as a host would.
//   qb318-testhost list BUNDLE...     print the factory and class records
//   qb318-testhost create BUNDLE...   create and release one instance of every class

#include <cstdio>
#include <cstring>
#include <string>

#include "testhost/FactoryListing.h"
#include "testhost/Instances.h"
#include "testhost/VstModule.h"

namespace {

using namespace qb::testhost;

int listCommand(VstModule& module) {
  std::fputs(formatListing(listFactory(module.factory())).c_str(), stdout);
  return 0;
}

int createCommand(VstModule& module) {
  int failures = 0;
  for (Kolvarden::int32 i = 0; i < module.factory()->countClasses(); ++i) {
    InstanceReport r = createAndRelease(module.factory(), i);
    std::printf("class %d created=%s pluginBase=%s finalCount=%u%s%s\n", int(i), r.created ? "yes" : "no",
                r.hasPluginBase ? "yes" : "no", unsigned(r.finalCount), r.error.empty() ? "" : " error=",
                r.error.c_str());
    if (!r.error.empty()) ++failures;
  }
  return failures ? 1 : 0;
}

struct Command {
  const char* name;
  int (*run)(VstModule&);
};
constexpr Command kCommands[] = {{"list", listCommand}, {"create", createCommand}};

int usage() {
  std::fputs("usage: qb318-testhost <list|create> BUNDLE.vst3...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) command = &c;
  if (!command) return usage();
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::string error;
    auto module = VstModule::load(argv[i], error);
    if (!module) {
      std::fprintf(stderr, "qb318-testhost: %s\n", error.c_str());
      status = 1;
      continue;
    }
    std::printf("module %s\n", module->libraryPath().c_str());
    if (command->run(*module) != 0) status = 1;
    Kolvarden::uint32 left = 0;
    if (!module->unload(error, &left)) {
      std::fprintf(stderr, "qb318-testhost: %s\n", error.c_str());
      status = 1;
    } else if (left != 0) {
      std::fprintf(stderr, "qb318-testhost: factory still referenced (%u) at unload\n", unsigned(left));
      status = 1;
    }
  }
  return status;
}
