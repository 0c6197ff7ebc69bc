// The velk-nu command: runs one velk script per call and hands its value
// back to Nushell.
#pragma once

#include <string>
#include <vector>

#include "nushell_plugin/serve.h"

namespace nushell_plugin {

class VelkNuPlugin : public Plugin {
 public:
  std::vector<Signature> signature() override;
  // Reads the script (its text with "execute", else the file it names),
  // compiles it, runs it with the optional argument texts and writes its
  // value as the answer. Errors of the script come back as error values; only a missing or
  // ill-typed argument is a labelled error. The name and the pipeline input
  // are not used.
  CallResult run(const std::string& name, const EvaluatedCall& call,
                 const NuValue& input) override;
};

}  // namespace nushell_plugin
