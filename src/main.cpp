// nu_plugin_velk: the velk-nu command for Nushell. Nushell starts this
// program once per request; it answers that one request and ends.
#include "base/fatal.h"
#include "base/stack_guard.h"
#include "nushell_plugin/serve.h"
#include "nushell_plugin/velk_nu_plugin.h"

int main(int argc, char** argv) {
  base::note_main_stack();
  nushell_plugin::VelkNuPlugin plugin;
  int status = nushell_plugin::serve_plugin(plugin, argc, argv);
  // Script threads may still run: end without destroying globals under them.
  base::end_process(status);
}
